// The board's data: the current project's columns with their cards, labels, members and flags,
// held by the query layer under the project's key. An answer lands under the key of the project it
// was asked for, so a slow answer for a project that is no longer current never shows (or receives
// a quick add); the layer's structural sharing keeps each unchanged card the same object.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { makeApi } from '../../lib/api';
import { estProprietaireDuProjet } from '../../lib/cotisation';
import { asList, paths, sortLabels, type Card, type Column, type Label, type Project, type ProjectMember } from '../../lib/records';
import { mergeCard, removeCard, type BoardColumn } from '../../lib/board/columns';
import type { ApiFn, ApiOptions } from '../../lib/types';

export interface HeldBoard {
  projectId: string;
  columns: BoardColumn[];
  labels: Label[];
  members: ProjectMember[];
  readOnly: boolean;
  owner: boolean;
}

export const boardKey = (projectId: string | null) => ['board', projectId] as const;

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

function editBoard(client: QueryClient, projectId: string | null, change: (b: HeldBoard) => HeldBoard) {
  if (!projectId) return;
  client.setQueryData<HeldBoard>(boardKey(projectId), (b) => (b ? change(b) : b));
}

export function useBoard(serverUrl: string, token: string, userId: string | null, projectId: string | null) {
  const client = useQueryClient();
  const api = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);
  // A token refresh must not start a load of its own: the load reads the latest session.
  const apiRef = useRef(api);
  apiRef.current = api;
  const userRef = useRef(userId);
  userRef.current = userId;

  const query = useQuery({
    queryKey: boardKey(projectId),
    queryFn: () => fetchBoard(apiRef.current, projectId!, userRef.current, client.getQueryData<HeldBoard>(boardKey(projectId))),
    enabled: !!projectId,
  });

  // Another project's board is not kept: coming back to it starts from the spinner, as at mount,
  // and an answer still on its way for it lands nowhere.
  useEffect(() => {
    client.removeQueries({ queryKey: ['board'], predicate: (q) => q.queryKey[1] !== projectId });
  }, [client, projectId]);
  useEffect(() => () => client.removeQueries({ queryKey: ['board'] }), [client]);

  const { refetch } = query;
  /** Runs a load of the current project; a failure keeps what the board held (the call function has shown its toast). */
  const reload = useCallback(async () => {
    if (!projectId) return;
    await refetch();
  }, [projectId, refetch]);

  /** Reloads one column's cards and returns them, or null when the request failed. */
  const reloadColumn = useCallback(
    async (columnId: string, options?: ApiOptions): Promise<Card[] | null> => {
      if (!projectId) return null;
      try {
        const cards = asList<Card>(await apiRef.current<Card[]>('GET', paths.columnCards(columnId), undefined, options));
        editBoard(client, projectId, (b) => ({ ...b, columns: b.columns.map((c) => (c.id === columnId ? { ...c, cards } : c)) }));
        return cards;
      } catch {
        return null;
      }
    },
    [client, projectId],
  );

  const onCardUpdated = useCallback(
    (partial: Partial<Card> & { id: string }) => editBoard(client, projectId, (b) => ({ ...b, columns: mergeCard(b.columns, partial) })),
    [client, projectId],
  );
  const onCardDeleted = useCallback(
    (id: string) => editBoard(client, projectId, (b) => ({ ...b, columns: removeCard(b.columns, id) })),
    [client, projectId],
  );
  const renameHeldColumn = useCallback(
    (columnId: string, name: string) =>
      editBoard(client, projectId, (b) => ({ ...b, columns: b.columns.map((c) => (c.id === columnId ? { ...c, name } : c)) })),
    [client, projectId],
  );

  return {
    board: query.data ?? null,
    loading: query.isFetching,
    api,
    reload,
    reloadColumn,
    onCardUpdated,
    onCardDeleted,
    renameHeldColumn,
  };
}
