import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageIa() {
  return <EcranProvisoire titreKey="settings.aiTitle" titre="AI" />;
}
