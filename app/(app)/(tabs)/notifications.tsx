// The third tab: the notification centre.
export { default } from '../../../components/notifications/NotificationsScreen';
