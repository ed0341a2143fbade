// The current project's dated cards, loaded per project: an answer for a project that is no
// longer current lands under that project's key and is never shown.
import { useCallback, useMemo, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { makeApi } from '../../lib/api';
import { asList, paths, type Card, type Column, type Project } from '../../lib/records';
import { isDated } from '../../lib/cards/calendar';
import { mergeInto, removeFrom } from '../cards/useSheetHost';

export const calendarKey = (projectId: string | null) => ['calendar', projectId ?? ''] as const;

export async function loadDatedCards(api: ReturnType<typeof makeApi>, projectId: string): Promise<Card[]> {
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

export function useCalendarCards(serverUrl: string, token: string, projectId: string | null) {
  const client = useQueryClient();
  const api = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const apiRef = useRef(api);
  apiRef.current = api;
  const key = calendarKey(projectId);
  const query = useQuery({
    queryKey: key,
    // Loads only where the screen says: focus, a project change while focused, pull-to-refresh.
    enabled: false,
    queryFn: () => loadDatedCards(apiRef.current, projectId as string),
  });
  const { refetch } = query;
  const reload = useCallback(async () => {
    if (!projectId) return;
    await refetch();
  }, [projectId, refetch]);
  const onCardUpdated = useCallback(
    (partial: Partial<Card> & { id: string }) => client.setQueryData<Card[]>(key, (old) => mergeInto(old, partial)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [client, projectId],
  );
  const onCardDeleted = useCallback(
    (id: string) => client.setQueryData<Card[]>(key, (old) => removeFrom(old, id)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [client, projectId],
  );
  return { cards: query.data ?? EMPTY, loading: query.isFetching, reload, onCardUpdated, onCardDeleted };
}

const EMPTY: Card[] = [];
