import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageSecurite() {
  return <EcranProvisoire titreKey="settings.security" titre="Security" />;
}
