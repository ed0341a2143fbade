// Projects: the list, one project's detail (the card sheet and project settings read the same key), the
// rename and the deletion, and what follows a removal for the board and the preferred project.
import { useMemo } from 'react';
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { projectAfterRemoval } from '../lib/projects/rules';
import { asList, paths, type Project } from '../lib/records';
import type { ApiFn } from '../lib/types';
import { useAuthStore } from '../stores/auth';
import { usePrefsStore } from '../stores/prefs';
import { useProjectStore, type OwnerType } from '../stores/project';
import { queryClient } from '../lib/queryClient';
import { savePrefs } from './prefs';
import { dataKey, sessionKeyNow, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useResourceWrites, type RecordWrite, type WriteOutcome, type RefusalPlace } from './write';
import { useCreateWrites, type CreateRoad } from './creates';

export const projectsKey = (session: SessionKey) => dataKey(session, 'projects');
export const projectKey = (session: SessionKey, id: string) => dataKey(session, 'project', id);

/** An editor of a write: it closes only while its fields still hold what was sent. */
export interface Editor {
  holds: () => boolean;
  close: () => void;
  /** Where the server's refusal is said: the editor's error line. */
  onRefusal?: RefusalPlace;
  /** That place is a form's error line, which shows what the call function said too. */
  keepsSaid?: boolean;
}

/** The project list, loaded when a screen asks (on focus). */
export function useProjectsQuery() {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: projectsKey(session),
    enabled: false,
    queryFn: async () => asList<Project>(await api('GET', paths.projects())),
  });
}

/** One project's detail as the server sends it (members, columns, read-only state). */
export function useProjectQuery(id: string | null) {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: projectKey(session, id ?? ''),
    enabled: false,
    queryFn: async () => await api<Project>('GET', paths.project(id!)),
  });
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

/** Saves the preferred project of the signed-in user ('' for none). */
export async function savePreferredProject(id: string): Promise<void> {
  const { serverUrl, token } = useAuthStore.getState();
  if (!serverUrl || !token) return;
  await savePrefs(queryClient, sessionKeyNow(), { preferredProjectId: id });
}

/** What is left after projects went away: the board's own rule chooses what it shows, and a gone preference is cleared. */
function afterRemoval(remaining: Project[]): void {
  const prefs = usePrefsStore.getState();
  const store = useProjectStore.getState();
  const { next, clearPreferred, currentGone } = projectAfterRemoval(remaining, prefs.prefs.preferredProjectId, store.currentProjectId);
  if (clearPreferred) void savePreferredProject('');
  if (!currentGone) return;
  if (next) store.setCurrentProject(next.id, next.name, next.owner_type as OwnerType, next.owner_id);
  else store.clearProject();
}

/** After projects went away: reads the list, so the board never goes on loading a project that no longer exists. */
export async function followRemoval(api: ApiFn): Promise<void> {
  let remaining: Project[];
  try {
    remaining = asList<Project>(await api('GET', paths.projects()));
  } catch {
    return;
  }
  afterRemoval(remaining);
}

/** Puts a project record the server sent on screen: its row, its detail's name, and the board's project button. */
function showProject(client: QueryClient, session: SessionKey, p: Project): void {
  client.setQueryData<Project[]>(projectsKey(session), (list) => list?.map((x) => (x.id === p.id ? { ...x, ...p } : x)));
  client.setQueryData<Project | null>(projectKey(session, p.id), (d) => (d ? { ...d, name: p.name, description: p.description } : d));
  const store = useProjectStore.getState();
  if (store.currentProjectId === p.id && store.currentProjectName !== p.name) {
    store.setCurrentProject(p.id, p.name, store.currentProjectOwnerType, store.currentProjectOwnerId);
  }
}

/** Whether a project holds a rename as sent; an absent description is left as it was. */
export function holdsRename(p: Project, body: Readonly<Record<string, string | undefined>>): boolean {
  return p.name === body.name && (body.description === undefined || (p.description ?? '') === body.description);
}

/** What a road needs: the query cache, the call function and the session its keys start with. */
export interface RoadContext {
  client: QueryClient;
  api: ApiFn;
  session: SessionKey;
}

export function renameRoad({ client, api, session }: RoadContext, id: string, body: Readonly<Record<string, string>>, editor: Editor): RecordWrite<Project> {
  return {
    scope: recordScope('project', id),
    fields: body.description === undefined ? ['name'] : ['name', 'description'],
    send: (call) => call<Project>('PATCH', paths.project(id), body),
    readBack: async () => (await readProjects(api))?.find((p) => p.id === id) ?? null,
    shows: (p) => holdsRename(p, body),
    apply: (p) => showProject(client, session, p),
    lateReads: true,
    ...editor,
  };
}

/** Deletes a project; once the list read back lacks it, the board and the preference follow. */
export function removeRoad({ client, api, session }: RoadContext, id: string): RecordWrite<Project[]> {
  return {
    scope: recordScope('project', id),
    deletes: true,
    send: async (call) => {
      await call('DELETE', paths.project(id));
      return undefined;
    },
    readBack: () => readProjects(api),
    shows: (list) => !list.some((p) => p.id === id),
    apply: (list) => {
      client.setQueryData(projectsKey(session), list);
      if (!list.some((p) => p.id === id)) afterRemoval(list);
    },
    lateReads: true,
  };
}

export function useProjectWrites() {
  const { api, session, client, write } = useResourceWrites();
  const creates = useCreateWrites();
  return useMemo(() => {
    const ctx = { client, api, session };
    return {
      /** A new project: pressing Create again after a lost answer first looks for the project it may have made. */
      create: (road: Pick<CreateRoad<Project>, 'id' | 'matches' | 'known' | 'show' | 'holds' | 'clear' | 'onRefusal' | 'keepsSaid'>, body: Record<string, string>) =>
        creates.press<Project>({
          ...road,
          target: 'projects',
          fields: body,
          send: () => api<Project>('POST', paths.projects(), body),
          list: () => readProjects(api),
        }),
      rename: (id: string, body: Readonly<Record<string, string>>, editor: Editor): Promise<WriteOutcome<Project>> =>
        write(renameRoad(ctx, id, body, editor)),
      remove: async (id: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Project[]>> => {
        const outcome = await write({ ...removeRoad(ctx, id), onRefusal });
        if (outcome.outcome === 'done') await followRemoval(api);
        return outcome;
      },
    };
  }, [api, session, client, write, creates]);
}
