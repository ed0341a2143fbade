import EcranProvisoire from '../../components/EcranProvisoire';

export default function OrganisationsScreen() {
  return <EcranProvisoire titreKey="orgs.title" titre="Organisations" />;
}
