// The sheet's data: the card's detail, comments and activities and the project context, loaded
// once per opening through the query layer, and the operations every section shares.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQueries, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { makeApi } from '../../lib/api';
import { checklistCounts } from '../../lib/board/checklists';
import { estProprietaireDuProjet, garderLectureSeule } from '../../lib/cotisation';
import { notify } from '../../lib/dialogs';
import { useColors } from '../../session/theme';
import { showToast } from '../../stores/toast';
import { writeAndSettle, type ReadBack, type WriteResult } from '../../lib/writeOutcome';
import { useCreateWrites } from '../../lib/useCreateWrites';
import { useAuthStore } from '../../stores/auth';
import {
  asList,
  cardEndpoints,
  sortLabels,
  type Card,
  type CardDetailRecord,
  type CardUpdate,
  type Column,
  type Comment,
  type Label,
  type ProjectMember,
} from '../../lib/records';
import { sheetKeys, sheetLoaders, updateCachedDetail } from './sheetQueries';
import type { SheetCtx } from './sheetContext';
import { sheetWayOut } from './unsentText';

export interface CardSheetInput {
  card: Card;
  token: string;
  serverUrl: string;
  projectId: string;
  bottomInset: number;
  /** How many of the sheet's fields hold typed text not yet sent (kept by the frame across openings). */
  unsent: { current: number };
  onClose: () => void;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  onCardDeleted: (cardId: string) => void;
  onNeedRefetch: () => void;
}

/** The error's text form for the notices: its name, a colon, a blank and its message. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return String(e);
}

// Every opening loads afresh (the sheet starts empty): a cached answer of an earlier opening is
// neither shown nor trusted, and each mount of the sheet's queries sends its request.
const perOpening = { staleTime: 0, refetchOnMount: 'always' as const, retry: false as const };

/** The data and shared operations of one opening of the sheet; the host remounts it per card id. */
export function useCardSheet(input: CardSheetInput): SheetCtx {
  const { card, token, serverUrl, projectId, onCardUpdated } = input;
  const cardId = card.id;
  const client = useQueryClient();
  const colors = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const userName = useAuthStore((s) => s.user?.name ?? null);
  const [openedAt] = useState(() => Date.now());
  // Set once the detail came from somewhere else than the opening's full load (a save or a reload).
  const [adopted, setAdopted] = useState(false);

  const base = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const [cardQ, commentsQ, activitiesQ, labelsQ, projectQ] = useQueries({
    queries: [
      { queryKey: sheetKeys.card(cardId), queryFn: () => sheetLoaders.card(base, cardId), ...perOpening },
      { queryKey: sheetKeys.comments(cardId), queryFn: () => sheetLoaders.comments(base, cardId), ...perOpening },
      { queryKey: sheetKeys.activities(cardId), queryFn: () => sheetLoaders.activities(base, cardId), ...perOpening },
      { queryKey: sheetKeys.projectLabels(projectId), queryFn: () => sheetLoaders.projectLabels(base, projectId), enabled: !!projectId, ...perOpening },
      { queryKey: sheetKeys.project(projectId), queryFn: () => sheetLoaders.project(base, projectId), enabled: !!projectId, ...perOpening },
    ],
  }) as [
    UseQueryResult<CardDetailRecord | null>,
    UseQueryResult<unknown>,
    UseQueryResult<unknown>,
    UseQueryResult<Label[]>,
    UseQueryResult<any>,
  ];
  const fresh = (q: UseQueryResult<unknown>) => q.isSuccess && q.dataUpdatedAt >= openedAt;

  // The detail counts once all three loads of this opening succeeded (or a save supplied it).
  const cardLoaded = fresh(cardQ) && (adopted || (fresh(commentsQ) && fresh(activitiesQ)));
  const detail = cardLoaded ? (cardQ.data ?? null) : null;
  const comments = cardLoaded ? asList<any>(commentsQ.data) : [];
  const activities = cardLoaded ? asList<any>(activitiesQ.data) : [];
  const loading = cardQ.isFetching || commentsQ.isFetching || activitiesQ.isFetching;

  // The moment a load (not a local change) delivered the detail: the stopwatch sets itself up from it.
  const [detailLoadedAt, setDetailLoadedAt] = useState(0);
  const wasLoading = useRef(false);
  useEffect(() => {
    if (wasLoading.current && !loading && detail) setDetailLoadedAt(Date.now());
    wasLoading.current = loading;
  }, [loading, detail]);

  const projectLoaded = fresh(projectQ) && fresh(labelsQ);
  const project = projectLoaded ? projectQ.data : null;
  const projectLabels = useMemo(() => (projectLoaded ? sortLabels(asList<Label>(labelsQ.data)) : []), [projectLoaded, labelsQ.data]);
  const projectMembers = useMemo(() => (projectLoaded ? asList<ProjectMember>(project?.members) : []), [projectLoaded, project]);
  const projectColumns = useMemo(() => (projectLoaded ? asList<Column>(project?.columns) : []), [projectLoaded, project]);
  const readOnly = projectLoaded && project?.read_only === true;
  const owner = projectLoaded && estProprietaireDuProjet(projectMembers, userId);

  const api = useMemo(
    () => (readOnly ? garderLectureSeule(base, () => showToast(t('cotisation.refusProjetPartage'))) : base),
    [base, readOnly, t],
  );
  const apiRef = useRef(api);
  apiRef.current = api;

  // Nothing of an opening is kept after the sheet closes.
  useEffect(() => () => client.removeQueries({ queryKey: sheetKeys.card(cardId) }), [client, cardId]);

  const detailRef = useRef(detail);
  detailRef.current = detail;
  const updateDetail = useCallback(
    (change: (d: CardDetailRecord) => CardDetailRecord) => (detailRef.current ? updateCachedDetail(client, cardId, change) : null),
    [client, cardId],
  );

  // Read-backs ask the server itself, never the cache; of two overlapping reads, the later one sent is shown.
  const silentApi = useMemo<typeof base>(() => ((m, p, b, o) => base(m, p, b, { ...o, silent: true })) as typeof base, [base]);
  const reads = useRef(new Map<string, number>()).current;
  const readFresh = useCallback(
    async <T,>(key: readonly unknown[], load: () => Promise<T>): Promise<{ value: T; latest: boolean } | null> => {
      const name = JSON.stringify(key);
      const seq = (reads.get(name) ?? 0) + 1;
      reads.set(name, seq);
      let value: T;
      try {
        value = await load();
      } catch {
        return null;
      }
      const latest = reads.get(name) === seq;
      if (latest) client.setQueryData(key, value);
      return { value, latest };
    },
    [client, reads],
  );

  const reloadCard = useCallback(async () => {
    const r = await readFresh(sheetKeys.card(cardId), () => sheetLoaders.card(silentApi, cardId));
    if (!r || !r.value) return null;
    const d = r.value;
    if (!r.latest) return d;
    setAdopted(true);
    // The host learns what the server holds, whichever way the write went.
    onCardUpdated({
      id: cardId,
      title: d.title,
      description: d.description,
      due_date: d.due_date ?? null,
      cover_attachment_id: d.cover_attachment_id ?? null,
      labels: d.labels,
      ...checklistCounts(d.checklists),
    });
    return d;
  }, [readFresh, silentApi, cardId, onCardUpdated]);

  // Late reads of this opening end with it.
  const lateReads = useRef<AbortController | null>(null);
  useEffect(() => {
    const c = new AbortController();
    lateReads.current = c;
    return () => c.abort();
  }, []);
  const writes = useCreateWrites();
  const { unsent } = input;
  // Every way out of the sheet goes through the one question.
  const close = input.onClose;
  const onClose = useMemo(() => sheetWayOut({ t: t as unknown as SheetCtx['t'], unsent }, close), [t, unsent, close]);

  const write = useCallback(
    async <T,>(send: () => Promise<T>, check: ReadBack, onLateApplied?: () => void): Promise<WriteResult<T>> => {
      const r = await writeAndSettle({ send, check, onLateApplied, signal: lateReads.current?.signal });
      if (r.outcome === 'notShown') showToast(t('common.maybeNotSaved'), 'error');
      return r;
    },
    [t],
  );

  const cardShows = useCallback(
    (shows: (d: CardDetailRecord) => boolean): ReadBack =>
      async () => {
        const d = await reloadCard();
        return d ? shows(d) : null;
      },
    [reloadCard],
  );

  const reloadComments = useCallback(async () => {
    const r = await readFresh(sheetKeys.comments(cardId), () => sheetLoaders.comments(silentApi, cardId));
    return r && Array.isArray(r.value) ? asList<Comment>(r.value) : null;
  }, [readFresh, silentApi, cardId]);

  const saveCardFields = useCallback(
    async (fields: CardUpdate, onLateApplied?: () => void): Promise<boolean> => {
      const holds = (d: CardDetailRecord) => Object.entries(fields).every(([k, v]) => ((d as any)[k] ?? null) === (v ?? null));
      try {
        const r = await write(() => cardEndpoints(apiRef.current).updateCard(cardId, fields), cardShows(holds), onLateApplied);
        if (r.outcome !== 'done') return r.outcome === 'applied';
        const answer = r.value;
        const a = (answer && typeof answer === 'object' ? answer : {}) as Partial<CardDetailRecord>;
        if (detailRef.current) updateCachedDetail(client, cardId, (d) => ({ ...d, ...a }));
        else {
          client.setQueryData(sheetKeys.card(cardId), a as CardDetailRecord);
          setAdopted(true);
        }
        onCardUpdated({ ...(a as Partial<Card>), id: cardId });
        return true;
      } catch (e) {
        notify(t('common.error'), errorText(e));
        return false;
      }
    },
    [client, cardId, onCardUpdated, t, write, cardShows],
  );

  const reloadProjectLabels = useCallback(async () => {
    if (!projectId) return null;
    const r = await readFresh(sheetKeys.projectLabels(projectId), () => sheetLoaders.projectLabels(silentApi, projectId));
    return r && Array.isArray(r.value) ? sortLabels(asList<Label>(r.value)) : null;
  }, [readFresh, silentApi, projectId]);

  const setProjectLabels = useCallback(
    (change: (labels: Label[]) => Label[]) =>
      client.setQueryData<Label[]>(sheetKeys.projectLabels(projectId), (old) => sortLabels(change(asList<Label>(old)))),
    [client, projectId],
  );

  return {
    card,
    detail,
    loading,
    detailLoadedAt,
    updateDetail,
    saveCardFields,
    reloadCard,
    write,
    cardShows,
    writes,
    unsent,
    reloadComments,
    userName,
    reloadProjectLabels,
    comments,
    activities,
    api,
    readOnly,
    owner,
    projectId,
    projectLabels,
    setProjectLabels,
    projectMembers,
    projectColumns,
    serverUrl,
    token,
    colors,
    t: t as unknown as SheetCtx['t'],
    onCardUpdated,
    onCardDeleted: input.onCardDeleted,
    onNeedRefetch: input.onNeedRefetch,
    onClose,
    bottomInset: input.bottomInset,
  };
}
