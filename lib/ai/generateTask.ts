// Drafting a whole card from a note typed in the board's quick-add row: one chat completion, read into
// the card's title, description, checklist and labels (the writes are the board's, in queries/aiDraft).
import type { Label } from '../records';
import type { ApiFn } from '../types';
import { answerContent, chatCompletion, hasAiConfig, resolveAiConfig } from './config';
import { checklistItems, draftTaskRequest, parseAnswerObject, textList, textMember } from './prompts';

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

/** No AI configuration applies to the project. */
export class NoConfig extends Error {}

/** A part of the card whose write got no answer and that the card does not show: it may not have been saved. */
export class NotSavedError extends Error {
  constructor() {
    super('not saved');
    this.name = 'NotSavedError';
  }
}

/** The model's draft of the note, or NoConfig when no AI configuration applies. */
export async function draftWithAi(input: DraftInput): Promise<TaskDraft> {
  const { api, note, labels, project } = input;
  const config = await resolveAiConfig(api, project.id, project.ownerType, project.ownerId, input.communityAllowed, input.enabled);
  input.onPhase?.('config');
  if (!hasAiConfig(config)) throw new NoConfig();
  const response = await chatCompletion(api, config, draftTaskRequest(note.trim(), labels.map((l) => l.name), input.language));
  input.onPhase?.('provider');
  return deriveDraft(parseAnswerObject(answerContent(response)), note, input.checklistDefaultTitle);
}
