import EcranProvisoire from '../../../components/EcranProvisoire';

export default function SettingsScreen() {
  return <EcranProvisoire titreKey="settings.title" titre="Settings" />;
}
