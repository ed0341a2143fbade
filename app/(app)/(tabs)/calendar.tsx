// The second tab: the month calendar.
export { default } from '../../../components/calendar/CalendarScreen';
