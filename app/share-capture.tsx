import EcranProvisoire from '../components/EcranProvisoire';

export default function ShareCaptureScreen() {
  return <EcranProvisoire titreKey="shareCapture.title" titre="Share" />;
}
