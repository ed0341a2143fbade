// The membership rules: which features and projects a membership state leaves usable.
import { markSaid } from './notices';
import { CODE_PROJET_PARTAGE, creerErreur403 } from './refusal';
import type { ProjectMember } from './records';
import type { ApiFn, MembershipState, RefusalCode } from './types';

/** The valid membership state held by `value` (a new object), or null. */
export function lireEtatCotisation(value: unknown): MembershipState | null {
  if (value === null || typeof value !== 'object') return null;
  const { enforced, active } = value as { enforced?: unknown; active?: unknown };
  if (typeof enforced !== 'boolean' || typeof active !== 'boolean') return null;
  return { enforced, active };
}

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
    throw markSaid(creerErreur403(CODE_PROJET_PARTAGE));
  }) as ApiFn;
}
