import EcranProvisoire from '../../components/EcranProvisoire';

export default function AdminScreen() {
  return <EcranProvisoire titreKey="admin.title" titre="Administration" />;
}
