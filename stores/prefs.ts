import { create } from 'zustand';
import i18n from '../i18n';
import { isOutcomeUnknown, makeApi, serverAnswerStatus, TEXTE_ERREUR_RESEAU } from '../lib/api';
import type { Prefs } from '../lib/types';
import { settleUnknownWrite } from '../lib/writeOutcome';
import { showToast } from './toast';

// The copy of the user's server-side preferences (memory only).
export interface PrefsState {
  prefs: Prefs;
  /** Replaces the copy with the server's answer; failures are ignored. */
  fetch: (serverUrl: string, token: string | null) => Promise<void>;
  /**
   * Merges at once, then sends only the given keys. True when the server holds them. A failed save says
   * so and puts the keys back to what the server holds; one whose answer never came is read back.
   */
  save: (serverUrl: string, token: string | null, partial: Partial<Prefs>) => Promise<boolean>;
  setLocal: (partial: Partial<Prefs>) => void;
  reset: () => void;
}

const isPrefs = (v: unknown): v is Prefs => !!v && typeof v === 'object' && !Array.isArray(v);

async function readPrefs(serverUrl: string, token: string | null, noRetry = false): Promise<Prefs | null> {
  try {
    const answer = await makeApi(serverUrl, token)<Prefs>('GET', '/api/users/me/prefs', undefined, { silent: true, noRetry });
    return isPrefs(answer) ? answer : null;
  } catch {
    return null;
  }
}

const holds = (server: Prefs, partial: Partial<Prefs>) =>
  (Object.keys(partial) as (keyof Prefs)[]).every((k) => server[k] === partial[k]);

// The late reads of the last save whose answer never came, per key: a newer save of that key ends them.
const lateReads = new Map<string, AbortController>();

export const usePrefsStore = create<PrefsState>()((set, get) => {
  /** The given keys take the server's values (absent ones go), the rest of the copy stays. */
  const takeServers = (server: Prefs, partial: Partial<Prefs>) => {
    const next: Record<string, string | undefined> = { ...get().prefs };
    for (const k of Object.keys(partial)) {
      const v = (server as Record<string, string | undefined>)[k];
      if (v === undefined) delete next[k];
      else next[k] = v;
    }
    set({ prefs: next as Prefs });
  };

  return {
    prefs: {},
    fetch: async (serverUrl, token) => {
      const answer = await readPrefs(serverUrl, token);
      if (answer) set({ prefs: answer });
    },
    save: async (serverUrl, token, partial) => {
      const before = get().prefs;
      const keys = Object.keys(partial);
      for (const k of keys) lateReads.get(k)?.abort();
      set((s) => ({ prefs: { ...s.prefs, ...partial } }));
      try {
        await makeApi(serverUrl, token)('PATCH', '/api/users/me/prefs', partial, { silent: true });
        return true;
      } catch (err) {
        if (isOutcomeUnknown(err)) {
          const stop = new AbortController();
          for (const k of keys) lateReads.set(k, stop);
          let read = false;
          const outcome = await settleUnknownWrite({
            check: async () => {
              const server = await readPrefs(serverUrl, token);
              if (!server || stop.signal.aborted) return null;
              read = true;
              takeServers(server, partial);
              return holds(server, partial);
            },
            signal: stop.signal,
          });
          if (outcome === 'applied') return true;
          if (!read) takeServers(before, partial);
          showToast(i18n.t('common.maybeNotSaved'), 'error');
          return false;
        }
        // The control goes back to the value the server holds, which the next sign-in would bring back. A refusal
        // of the server's own says what it said.
        const refused = serverAnswerStatus(err) !== null;
        const said = refused && err instanceof Error ? err.message.trim() : '';
        showToast(refused ? said || i18n.t('common.error') : TEXTE_ERREUR_RESEAU, 'error');
        const server = await readPrefs(serverUrl, token, true);
        takeServers(server ?? before, partial);
        return false;
      }
    },
    setLocal: (partial) => set((s) => ({ prefs: { ...s.prefs, ...partial } })),
    reset: () => set({ prefs: {} }),
  };
});
