// Drafting a whole card from a note typed in the board's quick-add row: one chat completion,
// then the card, its description, its checklist and its labels through the card endpoints.
import { isOutcomeUnknown } from '../api';
import type { CreateWrites } from '../writeOutcome';
import { cardEndpoints, type Card, type Label } from '../records';
import type { ApiFn } from '../types';
import { answerContent, chatCompletion, hasAiConfig, resolveAiConfig } from './config';
import { checklistItems, draftTaskRequest, matchLabels, parseAnswerObject, textList, textMember } from './prompts';

export interface TaskDraft {
  title: string;
  description: string;
  checklistTitle: string;
  items: string[];
  labelNames: string[];
}

/** The values to create from the model's answer, with the fallbacks for what it left out. */
export function deriveDraft(answer: Record<string, unknown>, note: string, checklistDefaultTitle: string): TaskDraft {
  const trimmedNote = note.trim();
  return {
    title: textMember(answer.title) || trimmedNote || note,
    description: textMember(answer.description),
    checklistTitle: textMember(answer.checklist_title) || checklistDefaultTitle.trim(),
    items: checklistItems(answer.checklist_items),
    labelNames: textList(answer.labels),
  };
}

export interface DraftInput {
  api: ApiFn;
  note: string;
  columnId: string;
  /** The board's labels, sorted by name. */
  labels: readonly Label[];
  project: { id: string | null; ownerType: string | null; ownerId: string | null };
  communityAllowed: boolean;
  enabled: boolean;
  language: string;
  checklistDefaultTitle: string;
  /** Marks the end of each phase, for the benchmark. */
  onPhase?: (phase: 'config' | 'provider' | 'writes') => void;
}

/** How the drafted card reaches the column: the page's create rules and its view of the column. */
export interface DraftRoad {
  writes: CreateWrites;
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

class NoConfig extends Error {}

/** A part of the card whose write got no answer and that the card does not show: it may not have been saved. */
export class NotSavedError extends Error {
  constructor() {
    super('not saved');
    this.name = 'NotSavedError';
  }
}

/** Sends a write; when its answer never came, the read-back decides: its value, or NotSavedError. */
async function writeOrFind<T>(send: () => Promise<T>, find: () => Promise<T | null | undefined>): Promise<T> {
  try {
    return await send();
  } catch (err) {
    if (!isOutcomeUnknown(err)) throw err;
    let found: T | null | undefined = null;
    try {
      found = await find();
    } catch {
      found = null;
    }
    if (found === null || found === undefined) throw new NotSavedError();
    return found;
  }
}

/** The description, the checklist with its items and the labels of a drafted card that exists. */
export async function completeDraftedCard(api: ApiFn, cardId: string, draft: TaskDraft, labels: readonly Label[]): Promise<void> {
  const ep = cardEndpoints(api);
  const detail = () => ep.card(cardId, { silent: true });
  if (draft.description) {
    await writeOrFind(
      () => ep.updateCard(cardId, { description: draft.description }),
      async () => ((await detail())?.description === draft.description ? {} : null),
    );
  }
  if (draft.items.length) {
    // The card is new: a checklist of that title on it is this one.
    const checklist = await writeOrFind(
      () => ep.createChecklist(cardId, draft.checklistTitle),
      async () => (await detail())?.checklists?.find((k) => k.title === draft.checklistTitle) ?? null,
    );
    if (!checklist || typeof checklist.id !== 'string') throw new Error('No checklist in the answer');
    const lost = await Promise.all(
      draft.items.map((text) => ep.addItem(checklist.id, text).then(() => null, (err) => (isOutcomeUnknown(err) ? text : Promise.reject(err)))),
    );
    const unknown = lost.filter((t): t is string => t !== null);
    if (unknown.length) {
      // Items may share a text: each text must show as often as it was sent.
      const held = (await detail())?.checklists?.find((k) => k.id === checklist.id)?.items ?? [];
      const count = (list: readonly string[], text: string) => list.filter((t) => t === text).length;
      const shown = held.map((k) => k.text);
      if (unknown.some((text) => count(shown, text) < count(draft.items, text))) throw new NotSavedError();
    }
  }
  const matched = matchLabels(labels, draft.labelNames);
  const unknownLabels = (
    await Promise.all(matched.map((l) => ep.addCardLabel(cardId, l.id).then(() => null, (err) => (isOutcomeUnknown(err) ? l.id : Promise.reject(err)))))
  ).filter((id): id is string => id !== null);
  if (unknownLabels.length) {
    const held = new Set(((await detail())?.labels ?? []).map((l) => l.id));
    if (unknownLabels.some((id) => !held.has(id))) throw new NotSavedError();
  }
}

/** The model's draft of the note, or noConfig when no AI configuration applies. */
async function draftWithAi(input: DraftInput): Promise<TaskDraft> {
  const { api, note, labels, project } = input;
  const config = await resolveAiConfig(api, project.id, project.ownerType, project.ownerId, input.communityAllowed, input.enabled);
  input.onPhase?.('config');
  if (!hasAiConfig(config)) throw new NoConfig();
  const response = await chatCompletion(api, config, draftTaskRequest(note.trim(), labels.map((l) => l.name), input.language));
  input.onPhase?.('provider');
  return deriveDraft(parseAnswerObject(answerContent(response)), note, input.checklistDefaultTitle);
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
    if (result.outcome === 'notShown' || result.outcome === 'unchecked') return { kind: result.outcome };
    const card = result.record;
    if (!card || typeof card.id !== 'string') throw new Error('No card in the answer');
    cardId = card.id;
    // A card found for an earlier press of the note takes that press's draft.
    const parts = draft ?? shownDraft;
    if (parts) await completeDraftedCard(api, cardId, parts, labels);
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
