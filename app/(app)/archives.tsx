import EcranProvisoire from '../../components/EcranProvisoire';

export default function ArchivesScreen() {
  return <EcranProvisoire titreKey="archives.title" titre="Archives" />;
}
