// The user's preferences on the server: read into their store's copy, written on the record layer.
import { useCallback } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import type { ApiFn, Prefs } from '../lib/types';
import { usePrefsStore } from '../stores/prefs';
import { sessionApi, sessionKeyNow, useSessionKey, type SessionKey } from './session';
import { isMade, recordScope, writeRecord } from './write';

const PREFS_PATH = '/api/users/me/prefs';

const isPrefs = (v: unknown): v is Prefs => !!v && typeof v === 'object' && !Array.isArray(v);

/** The preferences as the server holds them now; null when unreadable. */
export async function readPrefs(api: ApiFn, noRetry = false): Promise<Prefs | null> {
  try {
    const answer = await api<Prefs>('GET', PREFS_PATH, undefined, { silent: true, noRetry });
    return isPrefs(answer) ? answer : null;
  } catch {
    return null;
  }
}

/** Replaces the copy with the server's answer; failures are ignored. */
export async function loadPrefs(api: ApiFn): Promise<void> {
  const answer = await readPrefs(api);
  if (answer) usePrefsStore.getState().replace(answer);
}

/** The same, for the session a sign-in has just stored. */
export const loadSessionPrefs = (): Promise<void> => loadPrefs(sessionApi(sessionKeyNow()));

const holds = (server: Prefs, partial: Partial<Prefs>) =>
  (Object.keys(partial) as (keyof Prefs)[]).every((k) => server[k] === partial[k]);

/**
 * Merges at once, then sends only the given keys. True when the server holds them (or a later save of the
 * same keys took over). A failed save says so and puts the keys back to what the server holds; one whose
 * answer never came is read back.
 */
export async function savePrefs(client: QueryClient, session: SessionKey, partial: Partial<Prefs>): Promise<boolean> {
  const api = sessionApi(session);
  const store = usePrefsStore.getState();
  const before = store.prefs;
  const keys = Object.keys(partial);
  store.setLocal(partial);
  let read = false;
  const result = await writeRecord<Prefs>(client, api, {
    scope: recordScope('prefs', session[1] ?? ''),
    fields: keys,
    send: async (call) => {
      await call('PATCH', PREFS_PATH, partial);
      return null;
    },
    readBack: () => readPrefs(api),
    shows: (server) => holds(server, partial),
    apply: (server) => {
      read = true;
      usePrefsStore.getState().takeServers(server, keys);
    },
    lateReads: true,
  });
  // A later save of the same keys took over: its answer is the server's.
  if (result.outcome === 'moot') return true;
  if (isMade(result)) return true;
  // The control goes back to the value the server holds (as read back), which the next sign-in would bring back.
  if (!read) usePrefsStore.getState().takeServers(before, keys);
  return false;
}

export type SavePrefs = (partial: Partial<Prefs>) => Promise<boolean>;

/** The preference save of the signed-in session. */
export function useSavePrefs(): SavePrefs {
  const client = useQueryClient();
  const session = useSessionKey();
  return useCallback((partial) => savePrefs(client, session, partial), [client, session]);
}
