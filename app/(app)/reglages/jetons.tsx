import EcranProvisoire from '../../../components/EcranProvisoire';

export default function ReglageJetons() {
  return <EcranProvisoire titreKey="settings.tokensTitle" titre="Access tokens" />;
}
