// The current project's archive column, loaded per project, with restore and delete for good: each a
// write to the card, settled by reading the card (or the archive) back when its answer was lost.
import { useCallback, useMemo } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { estProprietaireDuProjet } from '../lib/cotisation';
import { asList, cardEndpoints, firstColumnOfType, paths, type Card, type Column, type Project, type ProjectMember } from '../lib/records';
import { removeFrom } from '../lib/cards/lists';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
import { isMade, recordScope, useRecordWrites, type RefusalPlace } from './write';

/** How a restore or a delete ended: made, or not shown by the read-back (the user was told; late reads go on). */
/** `notShown`: not known made (not confirmed, refused or not sent); the user has been told. */
export type ArchiveOutcome = 'done' | 'notShown';

export interface ArchiveData {
  cards: Card[];
  readOnly: boolean;
  owner: boolean;
}

export const archivesKey = (session: SessionKey, projectId: string | null) => dataKey(session, 'archives', projectId ?? '');

export function useArchives(projectId: string | null, lateReadsMs?: readonly number[]) {
  const client = useQueryClient();
  const api = useApi();
  const session = useSessionKey();
  const key = useMemo(() => archivesKey(session, projectId), [session, projectId]);
  const write = useRecordWrites(api, lateReadsMs);

  const query = useQuery({
    queryKey: key,
    enabled: false,
    queryFn: async (): Promise<ArchiveData> => {
      const held = client.getQueryData<ArchiveData>(key);
      const project = await api<Project>('GET', paths.project(projectId as string));
      const members = asList<ProjectMember>(project?.members);
      const flags = { readOnly: project?.read_only === true, owner: estProprietaireDuProjet(members, session[1]) };
      const trash = firstColumnOfType(asList<Column>(project?.columns), 'gtd_trash');
      // Without an archive column the list stays as it was.
      if (!trash) return { cards: held?.cards ?? [], ...flags };
      const cards = asList<Card>(await api<Card[]>('GET', paths.columnCards(trash.id)));
      return { cards, ...flags };
    },
  });
  const { refetch } = query;
  const reload = useCallback(async () => {
    if (projectId) await refetch();
  }, [projectId, refetch]);

  const dropRow = useCallback(
    (id: string) => client.setQueryData<ArchiveData>(key, (old) => (old ? { ...old, cards: removeFrom(old.cards, id) ?? [] } : old)),
    [client, key],
  );

  /**
   * Moves the card into the project's first inbox column: 'none' when the project has none, 'notShown'
   * when the answer never came and the card does not show there yet (a later read may still find it).
   */
  const restore = useCallback(
    async (card: Card, onApplied: () => void, onRefusal?: RefusalPlace): Promise<ArchiveOutcome | 'none'> => {
      if (!projectId) return 'none';
      const project = await api<Project>('GET', paths.project(projectId));
      const inbox = firstColumnOfType(asList<Column>(project?.columns), 'gtd_inbox');
      if (!inbox) return 'none';
      let applied = false;
      const land = () => {
        if (applied) return;
        applied = true;
        dropRow(card.id);
        onApplied();
      };
      const result = await write({
        scope: recordScope('card', card.id),
        fields: ['column_id'],
        send: (call) => cardEndpoints(call).updateCard(card.id, { column_id: inbox.id }),
        readBack: () => cardEndpoints(api).card(card.id, { silent: true }),
        shows: (now) => now.column_id === inbox.id,
        apply: (now) => {
          if (now.column_id === inbox.id) land();
        },
        onRefusal,
        lateReads: true,
      });
      // A later write to the card took over: its answer says where the card is.
      if (result.outcome === 'moot') return 'done';
      if (!isMade(result)) return 'notShown';
      land();
      return 'done';
    },
    [api, dropRow, projectId, write],
  );

  /** Deletes the card for good; 'notShown' while the archive still lists it after an answer that never came. */
  const deleteForever = useCallback(
    async (card: Card, onRefusal?: RefusalPlace): Promise<ArchiveOutcome> => {
      const result = await write<{ gone: boolean }>({
        scope: recordScope('card', card.id),
        deletes: true,
        send: async (call) => {
          await cardEndpoints(call).deleteCard(card.id);
          return { gone: true };
        },
        readBack: async () => {
          if (!projectId) return null;
          const project = await api<Project>('GET', paths.project(projectId), undefined, { silent: true });
          const trash = firstColumnOfType(asList<Column>(project?.columns), 'gtd_trash');
          if (!trash) return null;
          const cards = await api<Card[]>('GET', paths.columnCards(trash.id), undefined, { silent: true });
          return Array.isArray(cards) ? { gone: !cards.some((k) => k.id === card.id) } : null;
        },
        shows: (now) => now.gone,
        apply: (now) => {
          if (now.gone) dropRow(card.id);
        },
        onRefusal,
        lateReads: true,
      });
      if (result.outcome === 'moot') return 'done';
      if (!isMade(result)) return 'notShown';
      dropRow(card.id);
      return 'done';
    },
    [api, dropRow, projectId, write],
  );

  return { data: query.data, loading: query.isFetching, reload, restore, deleteForever };
}
