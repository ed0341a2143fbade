import EcranProvisoire from '../../../components/EcranProvisoire';

export default function CalendarScreen() {
  return <EcranProvisoire titreKey="calendar.title" titre="Calendar" />;
}
