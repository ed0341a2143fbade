import EcranProvisoire from '../../../components/EcranProvisoire';

export default function NotificationsScreen() {
  return <EcranProvisoire titreKey="notifications.title" titre="Notifications" />;
}
