import EcranProvisoire from '../../components/EcranProvisoire';

export default function ProjectSettingsScreen() {
  return <EcranProvisoire titreKey="projectSettings.title" titre="Project settings" />;
}
