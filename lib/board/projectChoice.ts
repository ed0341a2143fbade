// Which project the board opens with: the preferred one, else the current one, else the
// personal one, else the first listed.
import { Project } from '../records';

export interface ProjectChoice {
  /** The project to make current, or null when nothing is listed. */
  chosen: Project | null;
  /** The preference names a project that is no longer listed. */
  preferredMissing: boolean;
}

export function chooseProject(
  projects: readonly Project[],
  preferredProjectId: unknown,
  currentProjectId: string | null | undefined,
): ProjectChoice {
  const preferred = typeof preferredProjectId === 'string' && preferredProjectId !== '' ? preferredProjectId : null;
  let chosen: Project | null = null;
  let preferredMissing = false;
  if (preferred) {
    chosen = projects.find((p) => p.id === preferred) ?? null;
    preferredMissing = !chosen;
  }
  if (!chosen && currentProjectId) chosen = projects.find((p) => p.id === currentProjectId) ?? null;
  if (!chosen) chosen = projects.find((p) => p.is_personal === 1) ?? projects[0] ?? null;
  return { chosen, preferredMissing };
}
