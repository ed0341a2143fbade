// Drafting a whole card from a note typed in the board's quick-add row: one chat completion,
// then the card, its description, its checklist and its labels through the card endpoints.
import { cardEndpoints, type Label } from '../records';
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

export type DraftOutcome =
  | { kind: 'noConfig' }
  | { kind: 'done'; cardId: string }
  /** `cardId` is set when the card was created before the failure: it stays. */
  | { kind: 'failed'; cardId: string | null; error: unknown };

/** Never throws: failures come back as an outcome that says whether a card exists. */
export async function generateTaskWithAi(input: DraftInput): Promise<DraftOutcome> {
  const { api, note, columnId, labels, project } = input;
  let cardId: string | null = null;
  try {
    const config = await resolveAiConfig(api, project.id, project.ownerType, project.ownerId, input.communityAllowed, input.enabled);
    input.onPhase?.('config');
    if (!hasAiConfig(config)) return { kind: 'noConfig' };
    const response = await chatCompletion(api, config, draftTaskRequest(note.trim(), labels.map((l) => l.name), input.language));
    input.onPhase?.('provider');
    const draft = deriveDraft(parseAnswerObject(answerContent(response)), note, input.checklistDefaultTitle);

    const ep = cardEndpoints(api);
    const card = await ep.createCard(columnId, draft.title);
    if (!card || typeof card.id !== 'string') throw new Error('No card in the answer');
    cardId = card.id;
    if (draft.description) await ep.updateCard(cardId, { description: draft.description });
    if (draft.items.length) {
      const checklist = await ep.createChecklist(cardId, draft.checklistTitle);
      if (!checklist || typeof checklist.id !== 'string') throw new Error('No checklist in the answer');
      await Promise.all(draft.items.map((text) => ep.addItem(checklist.id, text)));
    }
    const id = cardId;
    await Promise.all(matchLabels(labels, draft.labelNames).map((l) => ep.addCardLabel(id, l.id)));
    input.onPhase?.('writes');
    return { kind: 'done', cardId };
  } catch (error) {
    return { kind: 'failed', cardId, error };
  }
}
