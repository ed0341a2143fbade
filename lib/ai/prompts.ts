// The prompts of the card sheet's AI actions and of drafting a card from a note, and the readers
// of the model's answers. Prompts are English whatever the interface language; the ones whose
// answer the user reads ask for the interface language.
import i18n from '../../i18n';
import type { Label } from '../records';
import type { ChatRequest } from './config';

/** The interface language for the prompts, "fr" when the translation library has none. */
export function aiLanguageCode(): string {
  const lng = (i18n as { language?: string }).language;
  return typeof lng === 'string' && lng !== '' ? lng : 'fr';
}

const orNone = (text: string | null | undefined) => (typeof text === 'string' && text.trim() !== '' ? text : 'None');
const list = (names: readonly string[]) => (names.length ? names.join(', ') : 'None');

// ---- improve a description --------------------------------------------------------------

export function improveDescriptionRequest(title: string, text: string, lang: string): ChatRequest {
  const system = [
    'You are a GTD assistant.',
    'Improve the task description given by the user: make it clearer, more structured and actionable.',
    'Keep Markdown.',
    'The task title is given only for context — do NOT repeat it, restate it, or add it as a heading in your output.',
    'Do not add any preamble, label, or commentary (e.g. no "Description:", no "Objectif:").',
    'Return ONLY the improved description body, nothing else.',
    `Respond in language code: ${lang}.`,
  ].join(' ');
  const user = `Task title (context only, do not include in output): ${title}\n\nCurrent description to improve:\n${text}`;
  return { messages: [{ role: 'system', content: system }, { role: 'user', content: user }], max_tokens: 1024 };
}

// ---- suggest labels -----------------------------------------------------------------------

export function suggestLabelsRequest(title: string, description: string | null | undefined, projectLabels: readonly Label[]): ChatRequest {
  const system = [
    'You are a GTD assistant.',
    'Pick every relevant label for this task from the available list ONLY.',
    'Do not invent new labels.',
    'Respond ONLY with a JSON object: {"labels": ["exact label name", "..."]}.',
    'Include ALL labels that genuinely apply — do not limit yourself to one if several truly fit (e.g. a label about priority AND a label about topic can both apply at once).',
    "Only exclude a label if it's genuinely irrelevant; there is no maximum count.",
  ].join(' ');
  const user = `Title: ${title}\nDescription: ${orNone(description)}\n\nAvailable labels: ${projectLabels.map((l) => l.name).join(', ')}`;
  return {
    messages: [{ role: 'system', content: system }, { role: 'user', content: user }],
    response_format: { type: 'json_object' },
    max_tokens: 512,
  };
}

// ---- generate a checklist -----------------------------------------------------------------

export function checklistRequest(title: string, description: string | null | undefined, cardLabels: readonly Label[], lang: string): ChatRequest {
  const system = [
    'You are a GTD assistant.',
    'Break this task down into a practical checklist.',
    'If the title/description are phrased as an instruction to create/make this card (e.g. "Crée une carte pour X", "Fais une tâche pour X") rather than describing the real task, treat the checklist as being about accomplishing X itself — never produce steps about creating, formatting or maintaining the card.',
    `Respond in language code: ${lang}.`,
    'Respond ONLY with a JSON object: {"title":"...","items":["...","..."]}.',
    'Each item must be one concrete step you would actually stop and do in real life (e.g. "upload document X", "make the payment", "submit the form") — not a micro-detail, requirement, quality check or reminder about a previous step (e.g. do NOT add a separate item just to say a document must be recent, legible, or from an approved source — fold that detail into the step itself, e.g. "scan a valid ID (less than 6 months old)").',
    'Merge steps that are naturally done together in one sitting; only split into separate items when they are genuinely distinct actions (e.g. uploading document A and uploading document B on a form ARE distinct items).',
    'There is no fixed number of items: use as many as genuinely needed, typically far fewer than the number of requirements or facts involved.',
    'Do not pad with filler items just to reach a count.',
  ].join(' ');
  const user = `Title: ${title}\nDescription: ${orNone(description)}\nLabels: ${list(cardLabels.map((l) => l.name))}`;
  return {
    messages: [{ role: 'system', content: system }, { role: 'user', content: user }],
    response_format: { type: 'json_object' },
    max_tokens: 2048,
  };
}

// ---- draft a card from a note -------------------------------------------------------------

export function draftTaskSystemPrompt(labelNames: readonly string[], lang: string): string {
  return [
    'You are a GTD assistant. The user will give you a quick, possibly messy note typed as a task title. Turn it into a complete, well-structured task. ' +
      `Respond in language code: ${lang}.`,
    '',
    'The input is sometimes phrased as an instruction addressed to you rather than the task itself (e.g. "Crée-moi une carte pour passer le TOEIC en 2027", "Fais une tâche pour réviser le code", "Ajoute une carte à propos du loyer") — people naturally talk to this feature like an assistant. ' +
      'In that case extract the REAL underlying task (e.g. "Passer le TOEIC 2027", "Réviser le code", "Payer le loyer") and build the task around THAT, never around the meta-action of creating/making the card itself. ' +
      'The output title, description and checklist must always be about accomplishing the real-world task, never about "how to create this card".',
    '',
    'Available labels (pick ONLY from this list — can be none, one, or several genuinely relevant ones; do not invent new labels): ' + list(labelNames),
    '',
    'Respond ONLY with a JSON object: {"title":"...","description":"...","checklist_title":"...","checklist_items":["...","..."],"labels":["exact label name","..."]}.',
    '- "title": a short, clear, actionable rewrite of the input, starting with one single emoji that fits the task\'s topic, followed by a space (e.g. "\u{1FA90} Explore Saturn\'s rings"). Always include exactly one emoji at the start, never more than one, never none.',
    '- "description" and "checklist_items" serve two different, non-overlapping purposes — do not duplicate the same content in both:',
    '  - "description" is CONTEXT: background, why it matters, constraints, useful info to understand the task. Markdown allowed. Empty string if the input is already fully self-explanatory and nothing more needs to be said.',
    '  - "checklist_items" are ACTIONS: concrete steps someone would actually do one at a time to get it done — no micro-details, requirements or quality checks as separate items, no fixed count, can be an empty array if the task is a single atomic action that doesn\'t need a checklist. Do not restate context or explanations here, only actions.',
    '- "labels": only labels that genuinely apply, can be an empty array.',
  ].join('\n');
}

export function draftTaskRequest(note: string, labelNames: readonly string[], lang: string): ChatRequest {
  return {
    messages: [
      { role: 'system', content: draftTaskSystemPrompt(labelNames, lang) },
      { role: 'user', content: note },
    ],
    response_format: { type: 'json_object' },
    max_tokens: 2048,
  };
}

// ---- reading answers ----------------------------------------------------------------------

export class AiAnswerInvalid extends Error {
  constructor(message = 'The AI answer is not a JSON object') {
    super(message);
    this.name = 'AiAnswerInvalid';
  }
}

/**
 * The JSON object of an answer (a missing content reads as "{}"). A whole answer wrapped in one
 * Markdown code fence is read inside it; anything that is not a JSON object throws AiAnswerInvalid.
 */
export function parseAnswerObject(content: string | null | undefined): Record<string, unknown> {
  let text = (content ?? '{}').trim();
  const fenced = /^```[a-zA-Z]*\s*\n?([\s\S]*?)\n?```$/.exec(text);
  if (fenced) text = fenced[1].trim();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new AiAnswerInvalid();
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new AiAnswerInvalid();
  return value as Record<string, unknown>;
}

/** The strings of a list member; a member that is not a list gives none, and values that are not text are skipped. */
export function textList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.filter((v): v is string => typeof v === 'string');
}

/** A text member trimmed, or '' when it is absent or not text. */
export function textMember(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

const key = (name: string) => name.trim().toLowerCase();

/** The project labels, in their order, named by one of the names (trimmed, lower-cased); each at most once. */
export function matchLabels<L extends Pick<Label, 'name'>>(projectLabels: readonly L[], names: readonly string[]): L[] {
  const wanted = new Set(names.map(key));
  const seen = new Set<string>();
  return projectLabels.filter((l) => {
    const k = key(l.name);
    if (!wanted.has(k) || seen.has((l as { id?: string }).id ?? k)) return false;
    seen.add((l as { id?: string }).id ?? k);
    return true;
  });
}

/** Checklist items to create: text only, blank ones left out (the server refuses an empty item). */
export function checklistItems(value: unknown): string[] {
  return textList(value).filter((s) => s.trim() !== '');
}
