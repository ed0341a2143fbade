import { useLocalSearchParams } from 'expo-router';
import EcranProvisoire from '../../components/EcranProvisoire';

export default function CardLinkScreen() {
  const { id } = useLocalSearchParams<{ id: string }>();
  return <EcranProvisoire titreKey="cardLink.title" titre="Card" detail={id} />;
}
