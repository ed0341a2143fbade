// The due date: stored as 12:00 local time of the chosen day.

/** The due instant of a local day. */
export function dueAtNoon(year: number, month: number, day: number): number {
  return new Date(year, month, day, 12, 0, 0, 0).getTime();
}

/** Overdue once the due instant has passed, so on the day itself from 12:00. */
export function isOverdue(due: number | null | undefined, now: number): boolean {
  return typeof due === 'number' && due < now;
}

/** Day number and short month, in French whatever the interface language ("16 déc."). */
export function formatDueShort(due: number): string {
  return new Date(due).toLocaleDateString('fr-FR', { day: 'numeric', month: 'short' });
}

/** The system's default date format, for accessibility labels. */
export function formatDueLong(due: number): string {
  return new Date(due).toLocaleDateString();
}
