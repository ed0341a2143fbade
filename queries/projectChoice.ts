// The board's project choice, once per mount: the preferred project, else the stored current one,
// else the personal one, else the first listed.
import { useEffect, useRef } from 'react';
import { paths, type Project } from '../lib/records';
import { chooseProject } from '../lib/board/projectChoice';
import { showToast } from '../stores/toast';
import type { ApiFn } from '../lib/types';
import { useProjectStore } from '../stores/project';
import { queryClient } from '../lib/queryClient';
import { savePrefs } from './prefs';
import { sessionKeyNow, useApi } from './session';

export async function runProjectChoice(api: ApiFn, preferredDeletedText: string): Promise<void> {
  try {
    const [projects, prefs] = await Promise.all([
      api<Project[]>('GET', paths.projects()),
      api<Record<string, unknown>>('GET', paths.myPrefs(), undefined, { silent: true }).catch(() => ({})),
    ]);
    if (!Array.isArray(projects)) return;
    const store = useProjectStore.getState();
    const { chosen, preferredMissing } = chooseProject(projects, (prefs as Record<string, unknown> | null)?.preferredProjectId, store.currentProjectId);
    if (preferredMissing) {
      void savePrefs(queryClient, sessionKeyNow(), { preferredProjectId: '' });
      showToast(preferredDeletedText, 'error');
    }
    if (chosen && chosen.id !== store.currentProjectId) {
      store.setCurrentProject(chosen.id, chosen.name, chosen.owner_type as any, chosen.owner_id);
    }
  } catch {
    // Silent: the call function's toasts apply.
  }
}

/** Runs the choice at the first mount that has a session; a session that appears later waits for the next mount. */
export function useProjectChoice(hasSession: boolean, preferredDeletedText: string): void {
  const api = useApi();
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    if (!hasSession) return;
    void runProjectChoice(api, preferredDeletedText);
    // Once per mount, with the session of the mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
