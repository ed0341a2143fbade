// Drafting a whole card from a note typed in the board's quick-add row: one chat completion,
// then the card, its description, its checklist and its labels through the card endpoints.
import { isOutcomeUnknown } from '../api';
import { asList, cardEndpoints, paths, type Card, type Label } from '../records';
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
  /** Ids of the cards the column held before: a card read back after a lost answer is a new one. */
  before?: ReadonlySet<string>;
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

export type DraftOutcome =
  | { kind: 'noConfig' }
  | { kind: 'done'; cardId: string }
  /** `cardId` is set when the card was created before the failure: it stays. */
  | { kind: 'failed'; cardId: string | null; error: unknown }
  /**
   * The card's creation got no answer and the column does not show it yet. `findCard` reads the column
   * again; once it finds the card, `completeDraftedCard` adds its parts.
   */
  | { kind: 'notShown'; draft: TaskDraft; findCard: () => Promise<string | null> };

/** A part of the card whose write got no answer and that the card does not show: it may not have been saved. */
export class NotSavedError extends Error {
  constructor() {
    super('not saved');
    this.name = 'NotSavedError';
  }
}

/** The id of a card titled `title` in the column that was not among `before`, or null. */
export async function findNewCard(api: ApiFn, columnId: string, before: ReadonlySet<string>, title: string): Promise<string | null> {
  const cards = await api<Card[]>('GET', paths.columnCards(columnId), undefined, { silent: true });
  const hit = asList<Card>(cards).find((k) => !before.has(k.id) && k.title === title);
  return hit ? hit.id : null;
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

/** Never throws: failures come back as an outcome that says whether a card exists. */
export async function generateTaskWithAi(input: DraftInput): Promise<DraftOutcome> {
  const { api, note, columnId, labels, project } = input;
  const before = input.before ?? new Set<string>();
  let cardId: string | null = null;
  try {
    const config = await resolveAiConfig(api, project.id, project.ownerType, project.ownerId, input.communityAllowed, input.enabled);
    input.onPhase?.('config');
    if (!hasAiConfig(config)) return { kind: 'noConfig' };
    const response = await chatCompletion(api, config, draftTaskRequest(note.trim(), labels.map((l) => l.name), input.language));
    input.onPhase?.('provider');
    const draft = deriveDraft(parseAnswerObject(answerContent(response)), note, input.checklistDefaultTitle);

    const findCard = () => findNewCard(api, columnId, before, draft.title);
    let card: { id?: unknown } | null;
    try {
      card = await cardEndpoints(api).createCard(columnId, draft.title);
    } catch (err) {
      if (!isOutcomeUnknown(err)) throw err;
      const found = await findCard().catch(() => null);
      if (!found) return { kind: 'notShown', draft, findCard };
      card = { id: found };
    }
    if (!card || typeof card.id !== 'string') throw new Error('No card in the answer');
    cardId = card.id;
    await completeDraftedCard(api, cardId, draft, labels);
    input.onPhase?.('writes');
    return { kind: 'done', cardId };
  } catch (error) {
    return { kind: 'failed', cardId, error };
  }
}
