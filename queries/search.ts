// Every card of every project, loaded once per visit of the search screen. Each card keeps the id of the
// project it was loaded from, so the sheet gets that project even when two share a name.
import { useCallback, useMemo } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { asList, paths, type Card, type Column, type Project } from '../lib/records';
import type { SearchCard } from '../lib/cards/search';
import { mergeInto, removeFrom } from '../lib/cards/lists';
import type { ApiFn } from '../lib/types';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';

export interface SearchData {
  projects: Project[];
  cards: SearchCard[];
}

export const searchKey = (session: SessionKey) => dataKey(session, 'search', 'all-cards');

export async function loadAllCards(api: ApiFn): Promise<SearchData> {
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

export function useSearchCards() {
  const client = useQueryClient();
  const api = useApi();
  const session = useSessionKey();
  const key = useMemo(() => searchKey(session), [session]);
  const query = useQuery({ queryKey: key, enabled: false, queryFn: () => loadAllCards(api) });
  const { refetch } = query;
  /** Loads all cards; true when the load completed. */
  const load = useCallback(async () => {
    const r = await refetch();
    return r.isSuccess && !r.isError;
  }, [refetch]);
  const change = useCallback(
    (fn: (cards: SearchCard[] | undefined) => SearchCard[] | undefined) =>
      client.setQueryData<SearchData>(key, (old) => (old ? { ...old, cards: fn(old.cards) ?? [] } : old)),
    [client, key],
  );
  const onCardUpdated = useCallback((partial: Partial<Card> & { id: string }) => change((l) => mergeInto(l, partial)), [change]);
  const onCardDeleted = useCallback((id: string) => change((l) => removeFrom(l, id)), [change]);
  return { data: query.data, loading: query.isFetching, load, onCardUpdated, onCardDeleted };
}
