import { create } from 'zustand';
import type { Prefs } from '../lib/types';

// The copy of the user's server-side preferences (memory only); what reads and writes them on the server
// lives in queries/prefs.
export interface PrefsState {
  prefs: Prefs;
  /** Replaces the whole copy. */
  replace: (prefs: Prefs) => void;
  /** The given keys take the server's values (absent ones go), the rest of the copy stays. */
  takeServers: (server: Prefs, keys: readonly string[]) => void;
  setLocal: (partial: Partial<Prefs>) => void;
  reset: () => void;
}

export const usePrefsStore = create<PrefsState>()((set, get) => ({
  prefs: {},
  replace: (prefs) => set({ prefs }),
  takeServers: (server, keys) => {
    const next: Record<string, string | undefined> = { ...get().prefs };
    for (const k of keys) {
      const v = (server as Record<string, string | undefined>)[k];
      if (v === undefined) delete next[k];
      else next[k] = v;
    }
    set({ prefs: next as Prefs });
  },
  setLocal: (partial) => set((s) => ({ prefs: { ...s.prefs, ...partial } })),
  reset: () => set({ prefs: {} }),
}));
