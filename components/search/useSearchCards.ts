// Every card of every project, loaded once per visit of the search screen. Each card keeps the id
// of the project it was loaded from, so the sheet gets that project even when two share a name.
import { useCallback, useMemo, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { makeApi } from '../../lib/api';
import { asList, paths, type Card, type Column, type Project } from '../../lib/records';
import type { SearchCard } from '../../lib/cards/search';
import { mergeInto, removeFrom } from '../cards/useSheetHost';

export interface SearchData {
  projects: Project[];
  cards: SearchCard[];
}

export const searchKey = ['search', 'all-cards'] as const;

export async function loadAllCards(api: ReturnType<typeof makeApi>): Promise<SearchData> {
  const projects = asList<Project>(await api<Project[]>('GET', paths.projects()));
  const cards: SearchCard[] = [];
  await Promise.all(
    projects.map((p) =>
      Promise.all(
        asList<Column>(p.columns).map((col) =>
          api<Card[]>('GET', paths.columnCards(col.id)).then((answer) => {
            for (const c of asList<Card>(answer)) cards.push({ ...c, column_name: col.name ?? '', project_name: p.name, project_id: p.id });
          }),
        ),
      ),
    ),
  );
  return { projects, cards };
}

export function useSearchCards(serverUrl: string, token: string) {
  const client = useQueryClient();
  const api = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const apiRef = useRef(api);
  apiRef.current = api;
  const query = useQuery({ queryKey: searchKey, enabled: false, queryFn: () => loadAllCards(apiRef.current) });
  const { refetch } = query;
  /** Loads all cards; true when the load completed. */
  const load = useCallback(async () => {
    const r = await refetch();
    return r.isSuccess && !r.isError;
  }, [refetch]);
  const change = useCallback(
    (fn: (cards: SearchCard[] | undefined) => SearchCard[] | undefined) =>
      client.setQueryData<SearchData>(searchKey, (old) => (old ? { ...old, cards: fn(old.cards) ?? [] } : old)),
    [client],
  );
  const onCardUpdated = useCallback((partial: Partial<Card> & { id: string }) => change((l) => mergeInto(l, partial)), [change]);
  const onCardDeleted = useCallback((id: string) => change((l) => removeFrom(l, id)), [change]);
  return { data: query.data, loading: query.isFetching, load, onCardUpdated, onCardDeleted };
}
