import EcranProvisoire from '../components/EcranProvisoire';

export default function DownloadScreen() {
  return <EcranProvisoire titreKey="telechargement.titre" titre="Download" />;
}
