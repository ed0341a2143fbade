import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageAvance() {
  return <EcranProvisoire titreKey="admin.advancedSettings" titre="Advanced settings" />;
}
