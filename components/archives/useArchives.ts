// The current project's archive column, loaded per project, with restore and delete for good.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { makeApi } from '../../lib/api';
import { estProprietaireDuProjet } from '../../lib/cotisation';
import { asList, cardEndpoints, firstColumnOfType, paths, type Card, type Column, type Project, type ProjectMember } from '../../lib/records';
import { writeAndSettle } from '../../lib/writeOutcome';
import { removeFrom } from '../cards/useSheetHost';

/** How a restore or a delete ended: made, or not shown by the read-back (the late reads go on). */
export type WriteOutcome = 'done' | 'notShown';

export interface ArchiveData {
  cards: Card[];
  readOnly: boolean;
  owner: boolean;
}

export const archivesKey = (projectId: string | null) => ['archives', projectId ?? ''] as const;

export function useArchives(serverUrl: string, token: string, projectId: string | null, userId: string | null, lateReadsMs?: readonly number[]) {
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

  const lateReads = useRef(new Set<AbortController>()).current;
  useEffect(() => () => lateReads.forEach((c) => c.abort()), [lateReads]);
  const settle = useCallback(
    async <T,>(send: () => Promise<T>, check: () => Promise<boolean | null>, onApplied: () => void): Promise<WriteOutcome> => {
      const stop = new AbortController();
      lateReads.add(stop);
      const result = await writeAndSettle({ send, check, signal: stop.signal, lateReadsMs, onLateApplied: onApplied });
      if (result.outcome === 'notShown') return 'notShown';
      stop.abort();
      lateReads.delete(stop);
      onApplied();
      return 'done';
    },
    [lateReads, lateReadsMs],
  );

  /**
   * Moves the card into the project's first inbox column: 'none' when the project has none, 'notShown'
   * when the answer never came and the card does not show there yet (a later read may still find it).
   */
  const restore = useCallback(
    async (card: Card, onApplied: () => void): Promise<WriteOutcome | 'none'> => {
      if (!projectId) return 'none';
      const project = await apiRef.current<Project>('GET', paths.project(projectId));
      const inbox = firstColumnOfType(asList<Column>(project?.columns), 'gtd_inbox');
      if (!inbox) return 'none';
      const ep = cardEndpoints(apiRef.current);
      return settle(
        () => ep.updateCard(card.id, { column_id: inbox.id }),
        async () => {
          const now = await ep.card(card.id, { silent: true });
          return now ? now.column_id === inbox.id : null;
        },
        () => {
          dropRow(card.id);
          onApplied();
        },
      );
    },
    [dropRow, projectId, settle],
  );

  /** Deletes the card for good; 'notShown' while the archive still lists it after an answer that never came. */
  const deleteForever = useCallback(
    async (card: Card): Promise<WriteOutcome> => {
      const call = apiRef.current;
      return settle(
        () => cardEndpoints(call).deleteCard(card.id),
        async () => {
          if (!projectId) return null;
          const project = await call<Project>('GET', paths.project(projectId), undefined, { silent: true });
          const trash = firstColumnOfType(asList<Column>(project?.columns), 'gtd_trash');
          if (!trash) return null;
          const cards = await call<Card[]>('GET', paths.columnCards(trash.id), undefined, { silent: true });
          return Array.isArray(cards) ? !cards.some((k) => k.id === card.id) : null;
        },
        () => dropRow(card.id),
      );
    },
    [dropRow, projectId, settle],
  );

  return { data: query.data, loading: query.isFetching, reload, restore, deleteForever };
}
