import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageApparence() {
  return <EcranProvisoire titreKey="settings.theme" titre="Theme" />;
}
