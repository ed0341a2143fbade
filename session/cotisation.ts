// The membership state as the screens follow it: read from its store, refreshed while the app is in use.
import { useEffect, useMemo } from 'react';
import { AppState } from 'react-native';
import { useAuthStore } from '../stores/auth';
import { useCotisationStore } from '../stores/cotisation';
import { peutUtiliserFonctionsReservees } from '../lib/cotisation';
import type { MembershipState } from '../lib/types';

/** The membership state and whether reserved features are usable. */
export function useCotisation(): { etat: MembershipState | null; peutUtiliser: boolean } {
  const etat = useCotisationStore((s) => s.etat);
  return useMemo(() => ({ etat, peutUtiliser: peutUtiliserFonctionsReservees(etat) }), [etat]);
}

/** Refreshes on mount, on every change of server or token, and whenever the page becomes visible again. */
export function useSuiviCotisation(): void {
  const serverUrl = useAuthStore((s) => s.serverUrl);
  const token = useAuthStore((s) => s.token);

  useEffect(() => {
    void useCotisationStore.getState().rafraichir(serverUrl, token);
  }, [serverUrl, token]);

  useEffect(() => {
    let previous = AppState.currentState;
    const sub = AppState.addEventListener('change', (next) => {
      if (next === 'active' && previous !== 'active') {
        const { serverUrl: s, token: t } = useAuthStore.getState();
        void useCotisationStore.getState().rafraichir(s, t);
      }
      previous = next;
    });
    return () => sub?.remove();
  }, []);
}

// The focus-driven refresh lives in ./useCotisationAuFocus, apart from the router,
// so that non-visual code and tests can import these rules alone.
