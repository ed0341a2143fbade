import { useLocalSearchParams } from 'expo-router';
import EcranProvisoire from '../../../components/EcranProvisoire';

export default function OrganisationScreen() {
  const { id } = useLocalSearchParams<{ id: string }>();
  return <EcranProvisoire titreKey="orgs.title" titre="Organisations" detail={id} />;
}
