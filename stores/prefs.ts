import { create } from 'zustand';
import { makeApi } from '../lib/api';
import type { Prefs } from '../lib/types';

// The copy of the user's server-side preferences (memory only).
export interface PrefsState {
  prefs: Prefs;
  /** Replaces the copy with the server's answer; failures are ignored. */
  fetch: (serverUrl: string, token: string | null) => Promise<void>;
  /** Merges at once, then sends only the given keys; failures are ignored, no rollback. */
  save: (serverUrl: string, token: string | null, partial: Partial<Prefs>) => Promise<void>;
  setLocal: (partial: Partial<Prefs>) => void;
  reset: () => void;
}

export const usePrefsStore = create<PrefsState>()((set) => ({
  prefs: {},
  fetch: async (serverUrl, token) => {
    try {
      const answer = await makeApi(serverUrl, token)<Prefs>('GET', '/api/users/me/prefs', undefined, {
        silent: true,
      });
      if (answer && typeof answer === 'object' && !Array.isArray(answer)) set({ prefs: answer });
    } catch {
      // Keeps the copy as it was.
    }
  },
  save: async (serverUrl, token, partial) => {
    set((s) => ({ prefs: { ...s.prefs, ...partial } }));
    try {
      await makeApi(serverUrl, token)('PATCH', '/api/users/me/prefs', partial, { silent: true });
    } catch {
      // The local value stays.
    }
  },
  setLocal: (partial) => set((s) => ({ prefs: { ...s.prefs, ...partial } })),
  reset: () => set({ prefs: {} }),
}));
