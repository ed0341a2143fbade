import { useEffect, useMemo } from 'react';
import { AppState } from 'react-native';
import { useAuthStore } from '../stores/auth';
import { lireEtatCotisation, useCotisationStore } from '../stores/cotisation';
import { CODE_PROJET_PARTAGE, creerErreur403 } from './refusal';
import type { ApiFn, MembershipState, ProjectMember, RefusalCode } from './types';

export { lireEtatCotisation };

/** Reserved features are usable unless the membership is enforced and not up to date. */
export function peutUtiliserFonctionsReservees(etat: MembershipState | null | undefined): boolean {
  if (!etat) return true;
  return !etat.enforced || etat.active;
}

export type VarianteLectureSeule = 'proprietaire' | 'membre';

/** The read-only banner to show for a project, or null when it is editable. */
export function bandeauLectureSeule(
  projet: { read_only?: unknown } | null | undefined,
  estProprietaire: boolean,
): VarianteLectureSeule | null {
  if (!projet || projet.read_only !== true) return null;
  return estProprietaire ? 'proprietaire' : 'membre';
}

/** Whether the user is one of the project's owners. */
export function estProprietaireDuProjet(
  membres: Pick<ProjectMember, 'id' | 'role'>[] | null | undefined,
  userId: string | null | undefined,
): boolean {
  if (!membres || !userId) return false;
  return membres.some((m) => m.id === userId && m.role === 'owner');
}

/**
 * A call function that lets reads through and refuses every change locally,
 * without sending it, for a project frozen by the membership rule.
 */
export function garderLectureSeule(api: ApiFn, onRefus: (code: RefusalCode) => void): ApiFn {
  return (async (...args: Parameters<ApiFn>) => {
    if (String(args[0]).toUpperCase() === 'GET') return api(...args);
    onRefus(CODE_PROJET_PARTAGE);
    throw creerErreur403(CODE_PROJET_PARTAGE);
  }) as ApiFn;
}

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
