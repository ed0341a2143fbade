// Dates and lines of the card sheet's comments and activity log.
import i18n from '../../i18n';
import { activityText, type Activity } from '../records';

/** Day number, short month, hour and minute, in French whatever the interface language. */
export function formatStamp(ms: number): string {
  return new Date(ms).toLocaleString('fr-FR', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
}

/** The line of an activity entry, in the interface language. */
export function formatActivity(a: Pick<Activity, 'type' | 'data' | 'user_name'>): string {
  return activityText(a, {
    t: (key, options) => (i18n.t as unknown as (k: string, o: object) => string)(key, options ?? {}),
    exists: (key) => i18n.exists(key),
  });
}

/** A comment answer worth showing: a record with an id (a null answer means the session ended). */
export function isRecord(value: unknown): value is { id: string } {
  return !!value && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string';
}
