// The writes of an AI draft: the card is a create keyed by the note (found again rather than drafted twice),
// and its parts are writes to that card, one at a time, each read back when its answer was lost. The one
// notice of a part that may not have been saved is the write layer's.
import { useMemo } from 'react';
import { draftWithAi, NoConfig, NotSavedError, type DraftInput, type TaskDraft } from '../lib/ai/generateTask';
import { matchLabels } from '../lib/ai/prompts';
import { cardEndpoints, type Card, type CardDetailRecord, type Label } from '../lib/records';
import type { CreateWrites } from './creates';
import type { ApiFn } from '../lib/types';
import { recordScope, useRecordWrites, type RecordWrite, type WriteOutcome } from './write';
import { useCreateWrites } from './creates';
import { useApi } from './session';

/** Runs one write on the layer (`useRecordWrites`, or `writeRecord` bound to a client). */
export type DraftWrite = <R>(road: RecordWrite<R>) => Promise<WriteOutcome<R>>;

/** How the drafted card reaches the column: the page's create rules and its view of the column. */
export interface DraftRoad {
  writes: CreateWrites;
  /** Writes to the card once it exists. */
  write: DraftWrite;
  /** Lists the column from the server (the board shows what it read). */
  list: () => Promise<readonly Card[] | null>;
  /** The ids of the cards the board shows in the column. */
  known: () => Iterable<string>;
  /** Whether the row still holds the note on that column. */
  holds: () => boolean;
  /** Closes the row. */
  clear: () => void;
  /** The drafts of notes whose card is still pending, so that a card found later gets its own parts. */
  drafts: Map<string, TaskDraft>;
  /** A late read found the card of a note: its parts are added and the board shows it. */
  onLateCard: (cardId: string, draft: TaskDraft) => void;
}

export type DraftOutcome =
  | { kind: 'noConfig' }
  | { kind: 'done'; cardId: string }
  /** `cardId` is set when the card was created before the failure: it stays. */
  | { kind: 'failed'; cardId: string | null; error: unknown }
  /** The card's creation got no answer (the user has been told); a late read that finds it completes it. */
  | { kind: 'notShown' }
  /** An earlier card of this note could not be looked for: nothing was sent (the user has been told). */
  | { kind: 'unchecked' };

const count = (list: readonly string[], text: string) => list.filter((t) => t === text).length;

/**
 * The description, the checklist with its items and the labels of a drafted card that exists, each a write
 * in the card's scope. A part that may not have been saved ends the rest with NotSavedError; the user has
 * been told already.
 */
export async function completeDraftedCard(api: ApiFn, write: DraftWrite, cardId: string, draft: TaskDraft, labels: readonly Label[]): Promise<void> {
  const scope = recordScope('card', cardId);
  const detail = () => cardEndpoints(api).card(cardId, { silent: true });
  /** The part's write; the record it came to (the answer or what the read-back found). */
  const part = async <R,>(road: Omit<RecordWrite<R>, 'scope'>): Promise<R | null> => {
    const result = await write<R>({ scope, ...road });
    if (result.outcome === 'notShown' || result.outcome === 'notSent') throw new NotSavedError();
    // Said by the layer; the rest of the parts are not sent.
    if (result.outcome === 'refused') throw result.error;
    return result.outcome === 'done' || result.outcome === 'applied' ? result.record : null;
  };
  if (draft.description) {
    await part<Partial<CardDetailRecord>>({
      fields: ['description'],
      send: (call) => cardEndpoints(call).updateCard(cardId, { description: draft.description }),
      readBack: detail,
      shows: (card) => card.description === draft.description,
    });
  }
  if (draft.items.length) {
    // The card is new: a checklist of that title on it is this one.
    const checklist = await part({
      send: (call) => cardEndpoints(call).createChecklist(cardId, draft.checklistTitle),
      readBack: async () => (await detail())?.checklists?.find((k) => k.title === draft.checklistTitle) ?? null,
    });
    if (!checklist || typeof checklist.id !== 'string') throw new Error('No checklist in the answer');
    // Items may share a text: once each is sent, its text shows as often as it was sent so far. An item that
    // may not have been saved leaves the others to be sent.
    let unsaved = false;
    for (const [i, text] of draft.items.entries()) {
      const sent = count(draft.items.slice(0, i + 1), text);
      await part<CardDetailRecord>({
        send: async (call) => {
          await cardEndpoints(call).addItem(checklist.id, text);
          return null;
        },
        readBack: detail,
        shows: (card) => count((card.checklists?.find((k) => k.id === checklist.id)?.items ?? []).map((k) => k.text), text) >= sent,
      }).catch((err) => {
        if (!(err instanceof NotSavedError)) throw err;
        unsaved = true;
      });
    }
    if (unsaved) throw new NotSavedError();
  }
  for (const label of matchLabels(labels, draft.labelNames)) {
    await part<CardDetailRecord>({
      send: async (call) => {
        await cardEndpoints(call).addCardLabel(cardId, label.id);
        return null;
      },
      readBack: detail,
      shows: (card) => (card.labels ?? []).some((l) => l.id === label.id),
    });
  }
}

/**
 * Drafts a card from the note and creates it, with its parts. The card is a create keyed by the note: a second
 * press of the same note looks for the first one's card before asking the model again. Never throws.
 */
export async function generateTaskWithAi(input: DraftInput, road: DraftRoad): Promise<DraftOutcome> {
  const { api, columnId, labels } = input;
  const note = input.note.trim();
  let draft: TaskDraft | undefined;
  let shownDraft: TaskDraft | undefined;
  let pressing = true;
  let cardId: string | null = null;
  try {
    const result = await road.writes.press<Card>({
      target: 'column:' + columnId,
      fields: { note },
      // The card of this note is the one titled as the model drafted it.
      matches: (k) => draft !== undefined && k.title === draft.title,
      send: async () => {
        draft = await draftWithAi(input);
        road.drafts.set(note, draft);
        return cardEndpoints(api).createCard(columnId, draft.title);
      },
      list: road.list,
      id: (k) => k.id,
      known: road.known,
      show: (card) => {
        const kept = road.drafts.get(note);
        if (!card) return;
        road.drafts.delete(note);
        shownDraft = kept;
        if (!pressing && kept) road.onLateCard(card.id, kept);
      },
      holds: road.holds,
      // A card made now closes the row once its parts are there; one found late, at once.
      clear: () => {
        if (!pressing) road.clear();
      },
    });
    // A refusal goes where any failure of the draft goes; the layer has said what the server said.
    if (result.outcome === 'refused') throw result.error;
    if (result.outcome === 'notShown' || result.outcome === 'unchecked') return { kind: result.outcome };
    if (result.outcome === 'notSent') return { kind: 'notShown' };
    const card = result.record;
    if (!card || typeof card.id !== 'string') throw new Error('No card in the answer');
    cardId = card.id;
    // A card found for an earlier press of the note takes that press's draft.
    const parts = draft ?? shownDraft;
    if (parts) await completeDraftedCard(api, road.write, cardId, parts, labels);
    if (road.holds()) road.clear();
    input.onPhase?.('writes');
    return { kind: 'done', cardId };
  } catch (error) {
    if (error instanceof NoConfig) return { kind: 'noConfig' };
    return { kind: 'failed', cardId, error };
  } finally {
    pressing = false;
  }
}

/** The AI drafts of one screen: its creates, its writes to the cards they made, through the session's call function. */
export function useAiDrafts(lateReadsMs?: readonly number[]) {
  const api = useApi();
  const writes = useCreateWrites(lateReadsMs);
  const write = useRecordWrites(api, lateReadsMs);
  return useMemo(
    () => ({
      generate: (input: Omit<DraftInput, 'api'>, road: Omit<DraftRoad, 'writes' | 'write'>) => generateTaskWithAi({ ...input, api }, { ...road, writes, write }),
      complete: (cardId: string, draft: TaskDraft, labels: readonly Label[]) => completeDraftedCard(api, write, cardId, draft, labels),
    }),
    [api, writes, write],
  );
}
