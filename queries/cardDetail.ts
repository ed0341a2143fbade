// A card's detail and activities, the project context its sheet reads, and the writes to the card itself
// (its fields, its column, its stopwatch, and the labels and members put on it), each in the card's scope.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useQueries, useQueryClient, type QueryClient, type UseQueryResult } from '@tanstack/react-query';
import i18n from '../i18n';
import { checklistCounts } from '../lib/board/checklists';
import { garderLectureSeule } from '../lib/cotisation';
import {
  asList,
  cardEndpoints,
  sortLabels,
  paths,
  projectEndpoints,
  type Activity,
  type CallFn,
  type Card,
  type CardDetailRecord,
  type CardUpdate,
  type Label,
  type Project,
} from '../lib/records';
import type { ApiFn } from '../lib/types';
import { showToast } from '../stores/toast';
import { useProjectStore, type OwnerType } from '../stores/project';
import { commentsQuery } from './comments';
import { labelsKey } from './labels';
import { projectKey } from './projects';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useRecordWrites, type RecordWrite, type RefusalPlace, type WriteOutcome } from './write';
import { useCreateWrites } from './creates';

// The project and its labels are the projects' and labels' own keys: the sheet reads the same records.
export const cardDetailKeys = {
  card: (s: SessionKey, cardId: string) => dataKey(s, 'card', cardId),
  activities: (s: SessionKey, cardId: string) => dataKey(s, 'card', cardId, 'activities'),
  project: projectKey,
  projectLabels: labelsKey,
};

/** The detail with its lists made safe to read: anything not an array is an empty list. */
export function normaliseDetail(d: CardDetailRecord): CardDetailRecord {
  return {
    ...d,
    labels: asList<Label>(d.labels),
    members: asList(d.members),
    checklists: asList(d.checklists).map((x: any) => ({ ...x, items: asList(x?.items) })),
  };
}

export const cardLoaders = {
  card: async (api: CallFn, cardId: string): Promise<CardDetailRecord | null> => {
    const d = await cardEndpoints(api).card(cardId);
    return d ? normaliseDetail(d) : null;
  },
  activities: (api: CallFn, cardId: string): Promise<Activity[]> => cardEndpoints(api).activities(cardId),
  // The raw answers are kept, so that a screen sharing the key reads the same record.
  project: async (api: CallFn, projectId: string): Promise<Project | null> => (await projectEndpoints(api).project(projectId)) ?? null,
  projectLabels: (api: CallFn, projectId: string): Promise<Label[]> => cardEndpoints(api).projectLabels(projectId),
};

/** The card's scope: its fields, its column and its stopwatch are written one at a time. */
export const cardScope = (cardId: string) => recordScope('card', cardId);

/** What the host's tile shows of a detail. */
export function tileFields(d: CardDetailRecord): Partial<Card> & { id: string } {
  return {
    id: d.id,
    title: d.title,
    description: d.description,
    due_date: d.due_date ?? null,
    cover_attachment_id: d.cover_attachment_id ?? null,
    labels: d.labels,
    stopwatch_started_at: d.stopwatch_started_at ?? null,
    stopwatch_total: d.stopwatch_total ?? 0,
    ...checklistCounts(d.checklists),
  } as Partial<Card> & { id: string };
}

/** The project of a card, from the cache when held, else asked of the server. */
export async function projectRecord(client: QueryClient, session: SessionKey, api: CallFn, projectId: string): Promise<Project | null> {
  const key = cardDetailKeys.project(session, projectId);
  return client.getQueryData<Project | null>(key) ?? (await client.fetchQuery({ queryKey: key, queryFn: () => cardLoaders.project(api, projectId) }));
}

/** The call function of a sheet: in a read-only project, writes are refused here with the project's notice. */
export function useSheetApi(readOnly: boolean): ApiFn {
  const base = useApi();
  return useMemo(() => (readOnly ? garderLectureSeule(base, () => showToast(i18n.t('cotisation.refusProjetPartage'))) : base), [base, readOnly]);
}

// Every opening loads afresh (the sheet starts empty): a cached answer of an earlier opening is neither shown nor
// trusted, and each mount of the sheet's queries sends its request.
const perOpening = { staleTime: 0, refetchOnMount: 'always' as const, retry: false as const };

/** The five loads of one opening of a card's sheet: detail, comments, activities, project labels, project. */
export function useCardSheetQueries(cardId: string, projectId: string) {
  const session = useSessionKey();
  const api = useApi();
  return useQueries({
    queries: [
      { queryKey: cardDetailKeys.card(session, cardId), queryFn: () => cardLoaders.card(api, cardId), ...perOpening },
      { ...commentsQuery(session, api, cardId), ...perOpening },
      { queryKey: cardDetailKeys.activities(session, cardId), queryFn: () => cardLoaders.activities(api, cardId), ...perOpening },
      { queryKey: cardDetailKeys.projectLabels(session, projectId), queryFn: () => cardLoaders.projectLabels(api, projectId), enabled: !!projectId, ...perOpening },
      { queryKey: cardDetailKeys.project(session, projectId), queryFn: () => cardLoaders.project(api, projectId), enabled: !!projectId, ...perOpening },
    ],
  }) as [UseQueryResult<CardDetailRecord | null>, UseQueryResult<unknown>, UseQueryResult<unknown>, UseQueryResult<Label[]>, UseQueryResult<any>];
}

/** A write to the card: what it sends and what the card must show for it; the rest is the card's. */
export interface CardRoad {
  /** Another scope than the card's own (a label or a member put on it). */
  scope?: string;
  fields?: readonly string[];
  /** The write deletes its record (the card, or a part of it). */
  deletes?: boolean;
  /** Sends through `call`; resolves to the card as it is once the answer is taken in (null when none). */
  send: (call: ApiFn) => Promise<CardDetailRecord | null | undefined>;
  shows: (d: CardDetailRecord) => boolean;
  holds?: () => boolean;
  close?: () => void;
  /** Where the server's refusal is said; by default a notice. */
  onRefusal?: RefusalPlace;
}

export interface CardDetailSource {
  cardId: string;
  /** The card's project: its labels are the sheet's. */
  projectId: string;
  /** The latest detail shown. */
  current: () => CardDetailRecord | null;
  /** The sheet takes a detail that did not come from its opening's load. */
  adopt: () => void;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
}

/**
 * The card's reads and writes for one sheet: `reloadCard` reads it from the server (the later of two overlapping
 * reads is shown), `applyDetail` puts a record on screen and tells the host, `writeCard` runs a write on the layer.
 */
export function useCardWrites(api: ApiFn, source: CardDetailSource) {
  const client = useQueryClient();
  const session = useSessionKey();
  const { cardId } = source;
  const sourceRef = useRef(source);
  sourceRef.current = source;
  const write = useRecordWrites(api);
  // The creates of the sheet: comments, checklists, items, labels, attachments.
  const creates = useCreateWrites();
  const cardKey = useMemo(() => cardDetailKeys.card(session, cardId), [session, cardId]);

  // Nothing of an opening is kept after the sheet closes.
  useEffect(() => () => client.removeQueries({ queryKey: cardKey }), [client, cardKey]);

  const silentApi = useMemo<ApiFn>(() => ((m, p, b, o) => api(m, p, b, { ...o, silent: true })) as ApiFn, [api]);
  const reads = useRef(new Map<string, number>()).current;
  /** Reads from the server; the later of two overlapping reads of a key goes in the cache. */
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

  /** Puts a detail on screen, from an answer or a read alike; the host's tile follows. */
  const applyDetail = useCallback(
    (d: CardDetailRecord) => {
      client.setQueryData(cardKey, d);
      sourceRef.current.adopt();
      sourceRef.current.onCardUpdated(tileFields(d));
    },
    [client, cardKey],
  );

  /** The card read from the server (never the cache); null when unreadable. */
  const readCard = useCallback(async () => {
    try {
      return await cardLoaders.card(silentApi, cardId);
    } catch {
      return null;
    }
  }, [silentApi, cardId]);

  const reloadCard = useCallback(async () => {
    const r = await readFresh(cardKey, () => cardLoaders.card(silentApi, cardId));
    if (!r || !r.value) return null;
    if (r.latest) applyDetail(r.value);
    return r.value;
  }, [readFresh, cardKey, silentApi, cardId, applyDetail]);

  const writeCard = useCallback(
    (road: CardRoad): Promise<WriteOutcome<CardDetailRecord>> => {
      const full: RecordWrite<CardDetailRecord> = {
        scope: road.scope ?? cardScope(cardId),
        fields: road.fields,
        deletes: road.deletes,
        send: road.send,
        readBack: readCard,
        shows: road.shows,
        apply: applyDetail,
        holds: road.holds,
        close: road.close,
        onRefusal: road.onRefusal,
        lateReads: true,
      };
      return write(full);
    },
    [write, cardId, readCard, applyDetail],
  );

  /** Applies a change to the detail shown at once and returns the new detail (null when none is held). */
  const updateDetail = useCallback(
    (change: (d: CardDetailRecord) => CardDetailRecord) => {
      if (!sourceRef.current.current()) return null;
      let next: CardDetailRecord | null = null;
      client.setQueryData<CardDetailRecord | null>(cardKey, (cur) => {
        if (!cur) return cur;
        next = change(cur);
        return next;
      });
      return next;
    },
    [client, cardKey],
  );

  /** Changes the project's labels as the sheet holds them (kept sorted). */
  const setProjectLabels = useCallback(
    (change: (labels: Label[]) => Label[]) =>
      client.setQueryData<Label[]>(cardDetailKeys.projectLabels(session, source.projectId), (old) => sortLabels(change(asList<Label>(old)))),
    [client, session, source.projectId],
  );

  /** The latest detail with a change made, once an answer came (null when none is held). */
  const changed = useCallback((change: (d: CardDetailRecord) => CardDetailRecord) => {
    const d = sourceRef.current.current();
    return d ? change(d) : null;
  }, []);

  return { reloadCard, readFresh, silentApi, applyDetail, writeCard, write, creates, changed, updateDetail, setProjectLabels, cardKey, session };
}

export type CardWrites = ReturnType<typeof useCardWrites>;

/** Card fields as the card must show them (absent and null alike). */
export const holdsCardFields = (fields: CardUpdate) => (d: CardDetailRecord) =>
  Object.entries(fields).every(([k, v]) => ((d as any)[k] ?? null) === (v ?? null));

/** Sets card fields (PATCH); the answer is merged into the detail. */
export function cardFieldsRoad(w: Pick<CardWrites, 'changed'>, cardId: string, fields: CardUpdate, editor: Pick<CardRoad, 'holds' | 'close'> = {}): CardRoad {
  return {
    fields: Object.keys(fields),
    send: async (call) => {
      const answer = await cardEndpoints(call).updateCard(cardId, fields);
      const a = (answer && typeof answer === 'object' ? answer : {}) as Partial<CardDetailRecord>;
      return w.changed((d) => ({ ...d, ...fields, ...a })) ?? (answer ? normaliseDetail({ ...(a as CardDetailRecord), id: cardId }) : null);
    },
    shows: holdsCardFields(fields),
    ...editor,
  };
}

/** Moves the card to a column; `moved` runs once the move is known made (the answer, a read-back or a late read). */
export function moveRoad(w: Pick<CardWrites, 'changed'>, cardId: string, columnId: string, moved: () => void): CardRoad {
  return {
    fields: ['column_id'],
    send: async (call) => {
      const answer = await cardEndpoints(call).updateCard(cardId, { column_id: columnId });
      const a = (answer && typeof answer === 'object' ? answer : {}) as Partial<CardDetailRecord>;
      return w.changed((d) => ({ ...d, ...a, column_id: columnId }));
    },
    shows: (d) => d.column_id === columnId,
    close: moved,
  };
}

/**
 * Starts or stops the card's stopwatch. A start's answer runs it from now, as the page shows it; a stop's answer
 * gives the total (else `shownSeconds`).
 */
export function stopwatchRoad(w: Pick<CardWrites, 'changed'>, cardId: string, start: boolean, shownSeconds: number): CardRoad {
  return {
    fields: ['stopwatch'],
    send: async (call) => {
      const ep = cardEndpoints(call);
      if (start) {
        const answer = (await ep.stopwatchStart(cardId)) as { total?: unknown } | null;
        const now = Date.now();
        return w.changed((d) => ({ ...d, stopwatch_started_at: now, ...(typeof answer?.total === 'number' ? { stopwatch_total: answer.total } : {}) }));
      }
      const answer = await ep.stopwatchStop(cardId);
      const total = answer && typeof answer.total === 'number' ? answer.total : shownSeconds;
      return w.changed((d) => ({ ...d, stopwatch_started_at: null, stopwatch_total: total }));
    },
    shows: (d) => !!d.stopwatch_started_at === start,
  };
}

/** Puts a label on the card or takes it off; a label and a member each have their own scope on the card. */
export function cardLabelRoad(w: Pick<CardWrites, 'changed'>, cardId: string, label: Label, on: boolean): CardRoad {
  return {
    scope: recordScope('card', cardId, 'label', label.id),
    fields: ['on'],
    send: async (call) => {
      const ep = cardEndpoints(call);
      await (on ? ep.addCardLabel(cardId, label.id) : ep.removeCardLabel(cardId, label.id));
      return w.changed((x) => ({
        ...x,
        labels: !on ? x.labels.filter((l) => l.id !== label.id) : x.labels.some((l) => l.id === label.id) ? x.labels : [...x.labels, label],
      }));
    },
    shows: (x) => x.labels.some((l) => l.id === label.id) === on,
  };
}

export function cardMemberRoad(w: Pick<CardWrites, 'changed'>, cardId: string, member: CardDetailRecord['members'][number], on: boolean): CardRoad {
  return {
    scope: recordScope('card', cardId, 'member', member.id),
    fields: ['on'],
    send: async (call) => {
      const ep = cardEndpoints(call);
      await (on ? ep.addCardMember(cardId, member.id) : ep.removeCardMember(cardId, member.id));
      return w.changed((x) => ({
        ...x,
        members: !on ? x.members.filter((y) => y.id !== member.id) : x.members.some((y) => y.id === member.id) ? x.members : [...x.members, member],
      }));
    },
    shows: (x) => x.members.some((y) => y.id === member.id) === on,
  };
}

/** Deletes an attachment; the server clears the cover it was, and so does the detail. */
export function deleteAttachmentRoad(w: Pick<CardWrites, 'changed'>, cardId: string, attachmentId: string): CardRoad {
  return {
    scope: recordScope('card', cardId, 'attachment', attachmentId),
    deletes: true,
    send: async (call) => {
      await call('DELETE', paths.attachment(attachmentId));
      return w.changed((d) => ({
        ...d,
        attachments: (d.attachments ?? []).filter((x) => x.id !== attachmentId),
        ...(d.cover_attachment_id === attachmentId ? { cover_attachment_id: null } : {}),
      }));
    },
    shows: (d) => !(d.attachments ?? []).some((x) => x.id === attachmentId),
  };
}

/** Deletes the card for good; read back, it is no longer in the column it was in. `removed` runs once it is gone. */
export function deleteCardRoad(api: ApiFn, cardId: string, columnId: string, removed: () => void): RecordWrite<{ gone: boolean }> {
  return {
    scope: cardScope(cardId),
    deletes: true,
    send: async (call) => {
      await cardEndpoints(call).deleteCard(cardId);
      return { gone: true };
    },
    readBack: async () => {
      const cards = await cardEndpoints(api).columnCards(columnId);
      return { gone: !cards.some((c) => c.id === cardId) };
    },
    shows: (r) => r.gone,
    close: removed,
    lateReads: true,
  };
}

/** Opens a linked card's project and marks the card pending; any failure leaves both as they were. */
export async function openLinkedCard(api: ApiFn, cardId: string): Promise<boolean> {
  try {
    const card = await cardEndpoints(api).card(cardId, { silent: true });
    if (!card || typeof card.project_id !== 'string') return false;
    const project = await api<Project>('GET', paths.project(card.project_id), undefined, { silent: true });
    if (!project || typeof project.id !== 'string') return false;
    const store = useProjectStore.getState();
    store.setCurrentProject(project.id, project.name, project.owner_type as OwnerType, project.owner_id);
    store.setPendingCard(cardId);
    return true;
  } catch {
    return false;
  }
}
