// The writes of the project, organisation, notification and settings screens, sent once and, when the
// answer never said what happened, settled by reading back what they wrote to.
import i18n from '../i18n';
import { writeAndSettle, type ReadBack } from './writeOutcome';

export interface SettledWrite<T> {
  send: () => Promise<T>;
  /** Reads back the write's target: true when it shows, false when not, null when unreadable. */
  check: ReadBack;
  /** A late read found the write: the screen takes the server's state. */
  onLateApplied?: () => void;
  signal?: AbortSignal;
  /** Shows an error text (the toast, on the screens). */
  say: (text: string) => void;
}

/**
 * 'done' when the server answered, 'applied' when the read-back found the write (the read has then shown
 * the server's state), 'notShown' when it did not: the screen keeps what the user typed, and has been told
 * that it may not be saved. A refusal or a failure the server answered is thrown as before.
 */
export async function sendOrReadBack<T>({ send, say, ...settle }: SettledWrite<T>): Promise<'done' | 'applied' | 'notShown'> {
  const result = await writeAndSettle({ send, ...settle });
  if (result.outcome === 'notShown') say(i18n.t('common.maybeNotSaved'));
  return result.outcome;
}

/** A read-back that tells nothing when the read itself fails. */
export function readBack<T>(read: () => Promise<T | null>, shows: (value: T) => boolean): ReadBack {
  return async () => {
    const value = await read();
    return value === null ? null : shows(value);
  };
}
