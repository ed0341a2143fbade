// The current project's archive column, loaded per project, with restore and delete for good.
import { useCallback, useMemo, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { makeApi } from '../../lib/api';
import { estProprietaireDuProjet } from '../../lib/cotisation';
import { asList, cardEndpoints, firstColumnOfType, paths, type Card, type Column, type Project, type ProjectMember } from '../../lib/records';
import { removeFrom } from '../cards/useSheetHost';

export interface ArchiveData {
  cards: Card[];
  readOnly: boolean;
  owner: boolean;
}

export const archivesKey = (projectId: string | null) => ['archives', projectId ?? ''] as const;

export function useArchives(serverUrl: string, token: string, projectId: string | null, userId: string | null) {
  const client = useQueryClient();
  const api = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const apiRef = useRef(api);
  apiRef.current = api;
  const key = archivesKey(projectId);

  const query = useQuery({
    queryKey: key,
    enabled: false,
    queryFn: async (): Promise<ArchiveData> => {
      const call = apiRef.current;
      const held = client.getQueryData<ArchiveData>(archivesKey(projectId));
      const project = await call<Project>('GET', paths.project(projectId as string));
      const members = asList<ProjectMember>(project?.members);
      const flags = { readOnly: project?.read_only === true, owner: estProprietaireDuProjet(members, userId) };
      const trash = firstColumnOfType(asList<Column>(project?.columns), 'gtd_trash');
      // Without an archive column the list stays as it was.
      if (!trash) return { cards: held?.cards ?? [], ...flags };
      const cards = asList<Card>(await call<Card[]>('GET', paths.columnCards(trash.id)));
      return { cards, ...flags };
    },
  });
  const { refetch } = query;
  const reload = useCallback(async () => {
    if (projectId) await refetch();
  }, [projectId, refetch]);

  const dropRow = useCallback(
    (id: string) => client.setQueryData<ArchiveData>(archivesKey(projectId), (old) => (old ? { ...old, cards: removeFrom(old.cards, id) ?? [] } : old)),
    [client, projectId],
  );

  /** Moves the card into the project's first inbox column; false when the project has none. */
  const restore = useCallback(
    async (card: Card): Promise<boolean> => {
      if (!projectId) return false;
      const project = await apiRef.current<Project>('GET', paths.project(projectId));
      const inbox = firstColumnOfType(asList<Column>(project?.columns), 'gtd_inbox');
      if (!inbox) return false;
      await cardEndpoints(apiRef.current).updateCard(card.id, { column_id: inbox.id });
      dropRow(card.id);
      return true;
    },
    [dropRow, projectId],
  );

  const deleteForever = useCallback(
    async (card: Card) => {
      await cardEndpoints(apiRef.current).deleteCard(card.id);
      dropRow(card.id);
    },
    [dropRow],
  );

  return { data: query.data, loading: query.isFetching, reload, restore, deleteForever };
}
