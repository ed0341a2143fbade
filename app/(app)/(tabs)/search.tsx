import EcranProvisoire from '../../../components/EcranProvisoire';

export default function SearchScreen() {
  return <EcranProvisoire titreKey="a11y.search" titre="Search" />;
}
