import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageLangue() {
  return <EcranProvisoire titreKey="settings.language" titre="Language" />;
}
