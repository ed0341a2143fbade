// The board's data: the current project's columns with their cards, labels, members and flags, held
// under the project's key. An answer lands under the key of the project (and session) it was asked for,
// so a slow answer for a project that is no longer current never shows (or receives a quick add); the
// layer's structural sharing keeps each unchanged card the same object.
import { useCallback, useEffect, useRef } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { estProprietaireDuProjet } from '../lib/cotisation';
import { asList, paths, sortLabels, type Card, type Column, type Label, type Project, type ProjectMember } from '../lib/records';
import { mergeCard, removeCard, type BoardColumn } from '../lib/board/columns';
import type { ApiFn, ApiOptions } from '../lib/types';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
export { useCreateWrites } from './creates';

export interface HeldBoard {
  projectId: string;
  columns: BoardColumn[];
  labels: Label[];
  members: ProjectMember[];
  readOnly: boolean;
  owner: boolean;
}

export const boardKey = (session: SessionKey, projectId: string | null) => dataKey(session, 'board', projectId);
/** Every board of the session, whatever its project. */
const boardsKey = (session: SessionKey) => dataKey(session, 'board');

/** One load: the project and its labels at once, then every column's cards at once. */
export async function fetchBoard(call: ApiFn, projectId: string, userId: string | null, previous: HeldBoard | undefined): Promise<HeldBoard> {
  const [project, labels] = await Promise.all([
    call<Project>('GET', paths.project(projectId)),
    call<Label[]>('GET', paths.projectLabels(projectId)),
  ]);
  if (project === null) {
    // The sign-in expired: what the board held stays.
    if (previous) return previous;
    throw new Error('session expired');
  }
  const columns = asList<Column>(project.columns);
  const cards = await Promise.all(columns.map((c) => call<Card[]>('GET', paths.columnCards(c.id))));
  const members = asList<ProjectMember>(project.members);
  return {
    projectId,
    columns: columns.map((c, i) => ({ ...c, cards: asList<Card>(cards[i]) })),
    labels: sortLabels(asList<Label>(labels)),
    members,
    readOnly: project.read_only === true,
    owner: estProprietaireDuProjet(members, userId),
  };
}

function editBoard(client: QueryClient, key: readonly unknown[] | null, change: (b: HeldBoard) => HeldBoard) {
  if (!key) return;
  client.setQueryData<HeldBoard>(key, (b) => (b ? change(b) : b));
}

export function useBoard(projectId: string | null) {
  const client = useQueryClient();
  const api = useApi();
  const session = useSessionKey();
  const key = projectId ? boardKey(session, projectId) : null;
  const keyRef = useRef(key);
  keyRef.current = key;

  const query = useQuery({
    queryKey: boardKey(session, projectId),
    queryFn: () => fetchBoard(api, projectId!, session[1], client.getQueryData<HeldBoard>(boardKey(session, projectId))),
    enabled: !!projectId,
  });

  // Another project's board is not kept: coming back to it starts from the spinner, as at mount,
  // and an answer still on its way for it lands nowhere.
  useEffect(() => {
    client.removeQueries({ queryKey: boardsKey(session), predicate: (q) => q.queryKey[session.length + 1] !== projectId });
  }, [client, session, projectId]);
  useEffect(() => () => client.removeQueries({ queryKey: boardsKey(session) }), [client, session]);

  const { refetch } = query;
  /** Runs a load of the current project; a failure keeps what the board held (the call function has shown its toast). */
  const reload = useCallback(async () => {
    if (!projectId) return;
    await refetch();
  }, [projectId, refetch]);

  /** Reloads one column's cards and returns them, or null when the request failed. */
  const reloadColumn = useCallback(
    async (columnId: string, options?: ApiOptions): Promise<Card[] | null> => {
      const at = keyRef.current;
      if (!at) return null;
      try {
        const answer = await api<Card[]>('GET', paths.columnCards(columnId), undefined, options);
        // No answer (the session ended on the way) is no list: never read as an empty column.
        if (!Array.isArray(answer)) return null;
        const cards = asList<Card>(answer);
        editBoard(client, at, (b) => ({ ...b, columns: b.columns.map((c) => (c.id === columnId ? { ...c, cards } : c)) }));
        return cards;
      } catch {
        return null;
      }
    },
    [api, client],
  );

  /** Sends a new card of the column: its answer, for the create rules. */
  const postCard = useCallback((columnId: string, title: string) => api<Card>('POST', paths.columnCards(columnId), { title }), [api]);

  const onCardUpdated = useCallback(
    (partial: Partial<Card> & { id: string }) => editBoard(client, keyRef.current, (b) => ({ ...b, columns: mergeCard(b.columns, partial) })),
    [client],
  );
  const onCardDeleted = useCallback(
    (id: string) => editBoard(client, keyRef.current, (b) => ({ ...b, columns: removeCard(b.columns, id) })),
    [client],
  );
  const renameHeldColumn = useCallback(
    (columnId: string, name: string) =>
      editBoard(client, keyRef.current, (b) => ({ ...b, columns: b.columns.map((c) => (c.id === columnId ? { ...c, name } : c)) })),
    [client],
  );

  return {
    board: query.data ?? null,
    loading: query.isFetching,
    reload,
    reloadColumn,
    postCard,
    onCardUpdated,
    onCardDeleted,
    renameHeldColumn,
  };
}
