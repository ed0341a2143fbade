import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { makeApi } from '../lib/api';
import { currentSession, onSignOut } from '../lib/session';
import { queryClient } from '../lib/queryClient';
import { persistedOptions } from '../lib/storage';
import { lireEtatCotisation } from '../lib/cotisation';
import type { MembershipState } from '../lib/types';

export { lireEtatCotisation };

export interface CotisationState {
  etat: MembershipState | null;
  /** Refreshes `etat`; one request at most in flight for the whole page. Never rejects. */
  rafraichir: (serverUrl: string | null | undefined, token: string | null | undefined) => Promise<void>;
  reset: () => void;
}

export const membershipKey = (serverUrl: string) => ['membership', serverUrl] as const;

// The refresh that every trigger shares: one at most in flight for the whole page.
let enVol: Promise<void> | null = null;

export const useCotisationStore = create<CotisationState>()(
  persist(
    (set) => ({
      etat: null,
      rafraichir: (serverUrl, token) => {
        if (!serverUrl || !token) return Promise.resolve();
        if (enVol) return enVol;
        const session = currentSession().id;
        const api = makeApi(serverUrl, token);
        enVol = queryClient
          .fetchQuery({
            queryKey: membershipKey(serverUrl),
            queryFn: async () => lireEtatCotisation(await api('GET', '/api/users/me/membership', undefined, { silent: true, noRetry: true })),
            staleTime: 0,
          })
          .then((etat) => {
            // An answer that lands after a sign-out or another sign-in belongs to the closed session.
            if (etat && currentSession().id === session && currentSession().token) set({ etat });
          })
          .catch(() => {
            // A failure or a refusal keeps the last known state.
          })
          .finally(() => {
            enVol = null;
          });
        return enVol;
      },
      reset: () => set({ etat: null }),
    }),
    persistedOptions<CotisationState>('orvel-cotisation', ['etat']),
  ),
);

onSignOut(() => useCotisationStore.getState().reset());
