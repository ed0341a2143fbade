// What the project list, project settings and organisation screens share around their writes: the text
// of a failure, what follows the removal of projects, and the read-backs of the project records.
import { makeApi } from '../../lib/api';
import { projectAfterRemoval } from '../../lib/projects/rules';
import { asList, paths, type Project } from '../../lib/records';
import { cleMessageRefus, codeCotisationDe } from '../../lib/refusal';
import type { ApiFn } from '../../lib/types';
import { usePrefsStore } from '../../stores/prefs';
import { queryClient } from '../../lib/queryClient';
import { savePrefs } from '../../queries/prefs';
import { sessionKeyNow } from '../../queries/session';
import { useProjectStore, type OwnerType } from '../../stores/project';

/** The error line for a failed write: the membership message for a refusal, else the error's text. */
export function writeErrorText(err: unknown, t: (k: string) => string): string {
  const code = codeCotisationDe(err);
  if (code) return t(cleMessageRefus(code));
  return (err as Error)?.message ?? String(err);
}

/**
 * After projects went away: reload the list and let the board's own rule choose what it shows, so
 * it never goes on loading a project that no longer exists.
 */
export async function followRemoval(api: ReturnType<typeof makeApi>, serverUrl: string, token: string): Promise<void> {
  let remaining: Project[];
  try {
    remaining = asList<Project>(await api('GET', paths.projects()));
  } catch {
    return;
  }
  const prefs = usePrefsStore.getState();
  const store = useProjectStore.getState();
  const { next, clearPreferred, currentGone } = projectAfterRemoval(remaining, prefs.prefs.preferredProjectId, store.currentProjectId);
  if (clearPreferred) void savePrefs(queryClient, sessionKeyNow(), { preferredProjectId: '' });
  if (!currentGone) return;
  if (next) store.setCurrentProject(next.id, next.name, next.owner_type as OwnerType, next.owner_id);
  else store.clearProject();
}

/** The project list for a read-back, silent: null when it cannot be read. */
export async function readProjects(api: ApiFn): Promise<Project[] | null> {
  const list = await api('GET', paths.projects(), undefined, { silent: true });
  return list === null ? null : asList<Project>(list);
}

/** One project's detail for a read-back, silent: null when it cannot be read. */
export async function readProject(api: ApiFn, id: string): Promise<Project | null> {
  return await api<Project>('GET', paths.project(id), undefined, { silent: true });
}
