// The current project's dated cards, loaded per project: an answer for a project that is no longer
// current (or for another session) lands under its own key and is never shown.
import { useCallback, useMemo } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { asList, paths, type Card, type Column, type Project } from '../lib/records';
import { isDated } from '../lib/cards/calendar';
import { mergeInto, removeFrom } from '../lib/cards/lists';
import type { ApiFn } from '../lib/types';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';

export const calendarKey = (session: SessionKey, projectId: string | null) => dataKey(session, 'calendar', projectId ?? '');

export async function loadDatedCards(api: ApiFn, projectId: string): Promise<Card[]> {
  const project = await api<Project>('GET', paths.project(projectId));
  if (project === null) return []; // the sign-in expired
  const dated: Card[] = [];
  // Each column's cards join the list as its answer arrives.
  await Promise.all(
    asList<Column>(project.columns).map((col) =>
      api<Card[]>('GET', paths.columnCards(col.id)).then((cards) => {
        for (const c of asList<Card>(cards)) if (isDated(c)) dated.push(c);
      }),
    ),
  );
  return dated;
}

export function useCalendarCards(projectId: string | null) {
  const client = useQueryClient();
  const api = useApi();
  const session = useSessionKey();
  const key = useMemo(() => calendarKey(session, projectId), [session, projectId]);
  const query = useQuery({
    queryKey: key,
    // Loads only where the screen says: focus, a project change while focused, pull-to-refresh.
    enabled: false,
    queryFn: () => loadDatedCards(api, projectId as string),
  });
  const { refetch } = query;
  const reload = useCallback(async () => {
    if (!projectId) return;
    await refetch();
  }, [projectId, refetch]);
  const onCardUpdated = useCallback(
    (partial: Partial<Card> & { id: string }) => client.setQueryData<Card[]>(key, (old) => mergeInto(old, partial)),
    [client, key],
  );
  const onCardDeleted = useCallback(
    (id: string) => client.setQueryData<Card[]>(key, (old) => removeFrom(old, id)),
    [client, key],
  );
  return { cards: query.data ?? EMPTY, loading: query.isFetching, reload, onCardUpdated, onCardDeleted };
}

const EMPTY: Card[] = [];
