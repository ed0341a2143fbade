import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  AiAnswerInvalid,
  checklistItems,
  checklistRequest,
  draftTaskRequest,
  improveDescriptionRequest,
  matchLabels,
  parseAnswerObject,
  suggestLabelsRequest,
  textList,
} from '../prompts';
import { deriveDraft } from '../generateTask';

import type { ApiFn } from '../../types';

const label = (id: string, name: string) => ({ id, name, color: '#ef4444' });

// The sentences as written for the model, one per line of each table.
const IMPROVE = [
  'You are a GTD assistant.',
  'Improve the task description given by the user: make it clearer, more structured and actionable.',
  'Keep Markdown.',
  'The task title is given only for context — do NOT repeat it, restate it, or add it as a heading in your output.',
  'Do not add any preamble, label, or commentary (e.g. no "Description:", no "Objectif:").',
  'Return ONLY the improved description body, nothing else.',
  'Respond in language code: ko.',
];
const LABELS = [
  'You are a GTD assistant.',
  'Pick every relevant label for this task from the available list ONLY.',
  'Do not invent new labels.',
  'Respond ONLY with a JSON object: {"labels": ["exact label name", "..."]}.',
  'Include ALL labels that genuinely apply — do not limit yourself to one if several truly fit (e.g. a label about priority AND a label about topic can both apply at once).',
  "Only exclude a label if it's genuinely irrelevant; there is no maximum count.",
];
const CHECKLIST = [
  'You are a GTD assistant.',
  'Break this task down into a practical checklist.',
  'If the title/description are phrased as an instruction to create/make this card (e.g. "Crée une carte pour X", "Fais une tâche pour X") rather than describing the real task, treat the checklist as being about accomplishing X itself — never produce steps about creating, formatting or maintaining the card.',
  'Respond in language code: ko.',
  'Respond ONLY with a JSON object: {"title":"...","items":["...","..."]}.',
  'Each item must be one concrete step you would actually stop and do in real life (e.g. "upload document X", "make the payment", "submit the form") — not a micro-detail, requirement, quality check or reminder about a previous step (e.g. do NOT add a separate item just to say a document must be recent, legible, or from an approved source — fold that detail into the step itself, e.g. "scan a valid ID (less than 6 months old)").',
  'Merge steps that are naturally done together in one sitting; only split into separate items when they are genuinely distinct actions (e.g. uploading document A and uploading document B on a form ARE distinct items).',
  'There is no fixed number of items: use as many as genuinely needed, typically far fewer than the number of requirements or facts involved.',
  'Do not pad with filler items just to reach a count.',
];
const DRAFT = [
  'You are a GTD assistant. The user will give you a quick, possibly messy note typed as a task title. Turn it into a complete, well-structured task. Respond in language code: ko.',
  '',
  'The input is sometimes phrased as an instruction addressed to you rather than the task itself (e.g. "Crée-moi une carte pour passer le TOEIC en 2027", "Fais une tâche pour réviser le code", "Ajoute une carte à propos du loyer") — people naturally talk to this feature like an assistant. In that case extract the REAL underlying task (e.g. "Passer le TOEIC 2027", "Réviser le code", "Payer le loyer") and build the task around THAT, never around the meta-action of creating/making the card itself. The output title, description and checklist must always be about accomplishing the real-world task, never about "how to create this card".',
  '',
  'Available labels (pick ONLY from this list — can be none, one, or several genuinely relevant ones; do not invent new labels): Admin, Urgent',
  '',
  'Respond ONLY with a JSON object: {"title":"...","description":"...","checklist_title":"...","checklist_items":["...","..."],"labels":["exact label name","..."]}.',
  '- "title": a short, clear, actionable rewrite of the input, starting with one single emoji that fits the task\'s topic, followed by a space (e.g. "🪐 Explore Saturn\'s rings"). Always include exactly one emoji at the start, never more than one, never none.',
  '- "description" and "checklist_items" serve two different, non-overlapping purposes — do not duplicate the same content in both:',
  '  - "description" is CONTEXT: background, why it matters, constraints, useful info to understand the task. Markdown allowed. Empty string if the input is already fully self-explanatory and nothing more needs to be said.',
  '  - "checklist_items" are ACTIONS: concrete steps someone would actually do one at a time to get it done — no micro-details, requirements or quality checks as separate items, no fixed count, can be an empty array if the task is a single atomic action that doesn\'t need a checklist. Do not restate context or explanations here, only actions.',
  '- "labels": only labels that genuinely apply, can be an empty array.',
];

describe('prompts', () => {
  it('improve: the sentences in order, the title for context and the text untrimmed', () => {
    const r = improveDescriptionRequest('Pay rent', '  line one\n', 'ko');
    expect(r.messages[0]).toEqual({ role: 'system', content: IMPROVE.join(' ') });
    expect(r.messages[1]).toEqual({
      role: 'user',
      content: 'Task title (context only, do not include in output): Pay rent\n\nCurrent description to improve:\n  line one\n',
    });
    expect(r.max_tokens).toBe(1024);
    expect(r.response_format).toBeUndefined();
  });

  it.each([
    ['with a description', 'Some text', 'Some text'],
    ['without one', '', 'None'],
  ])('labels %s: no language code, the project labels in their order', (_n, description, shown) => {
    const r = suggestLabelsRequest('Pay rent', description, [label('a', 'Admin'), label('u', 'Urgent')]);
    expect(r.messages[0].content).toBe(LABELS.join(' '));
    expect(r.messages[0].content).not.toContain('language code');
    expect(r.messages[1].content).toBe(`Title: Pay rent\nDescription: ${shown}\n\nAvailable labels: Admin, Urgent`);
    expect(r).toMatchObject({ response_format: { type: 'json_object' }, max_tokens: 512 });
  });

  it.each([
    ['with labels', [label('u', 'Urgent'), label('a', 'Admin')], 'Urgent, Admin'],
    ['without labels', [], 'None'],
  ])('checklist %s: the card labels in the card order', (_n, labels, shown) => {
    const r = checklistRequest('Pay rent', null, labels, 'ko');
    expect(r.messages[0].content).toBe(CHECKLIST.join(' '));
    expect(r.messages[1].content).toBe(`Title: Pay rent\nDescription: None\nLabels: ${shown}`);
    expect(r).toMatchObject({ response_format: { type: 'json_object' }, max_tokens: 2048 });
  });

  it('draft: the paragraphs and bullet lines, the note as the user message', () => {
    const r = draftTaskRequest('payer loyer', ['Admin', 'Urgent'], 'ko');
    expect(r.messages[0].content).toBe(DRAFT.join('\n'));
    expect(r.messages[1]).toEqual({ role: 'user', content: 'payer loyer' });
    expect(r).toMatchObject({ response_format: { type: 'json_object' }, max_tokens: 2048 });
    expect(draftTaskRequest('x', [], 'fr').messages[0].content).toContain('do not invent new labels): None\n');
  });
});

describe('reading answers', () => {
  it.each([
    ['valid JSON', '{"labels":["A"]}', { labels: ['A'] }],
    ['a missing content', null, {}],
    ['fenced JSON', '```json\n{"items":["a"]}\n```', { items: ['a'] }],
    ['a bare fence', '```\n{"a":1}\n```', { a: 1 }],
    ['blanks around', '  {"a":1}\n', { a: 1 }],
  ])('%s', (_n, content, want) => {
    expect(parseAnswerObject(content)).toEqual(want);
  });

  it.each([
    ['text', 'Sure! Here is your checklist'],
    ['a list', '["a","b"]'],
    ['a string', '"a"'],
    ['null', 'null'],
    ['truncated JSON', '{"items":["a"'],
  ])('%s is not an answer', (_n, content) => {
    expect(() => parseAnswerObject(content)).toThrow(AiAnswerInvalid);
  });

  it.each([
    ['values that are not text are skipped', ['a', 3, null, { x: 1 }, 'b'], ['a', 'b']],
    ['a member that is not a list gives none', 'a, b', []],
    ['absent', undefined, []],
  ])('lists: %s', (_n, value, want) => {
    expect(textList(value)).toEqual(want);
  });

  it('checklist items keep the model text but leave out blank ones', () => {
    expect(checklistItems([' Call ', '', '   ', 7, 'Pay'])).toEqual([' Call ', 'Pay']);
  });
});

describe('label matching', () => {
  const project = [label('1', 'Admin'), label('2', 'Urgent'), label('3', 'Maison')];
  it.each([
    ['case and blanks', ['urgent ', ' ADMIN'], ['1', '2']],
    ['invented names are ignored', ['Travail', 'maison'], ['3']],
    ['a name twice attaches once', ['Urgent', 'urgent'], ['2']],
    ['nothing', [], []],
  ])('%s', (_n, names, ids) => {
    expect(matchLabels(project, names).map((l) => l.id)).toEqual(ids);
  });
});

describe('drafting a card', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['the empty object', {}, { title: 'payer loyer', description: '', checklistTitle: 'Checklist', items: [], labelNames: [] }],
    ['a title of blanks', { title: '   ' }, { title: 'payer loyer' }],
    ['no checklist title and two items', { checklist_items: ['a', 'b'] }, { checklistTitle: 'Checklist', items: ['a', 'b'] }],
    ['members that are not text', { title: 5, description: ['x'], checklist_title: {}, checklist_items: ['a', 2], labels: 'Urgent' }, { title: 'payer loyer', description: '', checklistTitle: 'Checklist', items: ['a'], labelNames: [] }],
    ['a full draft', { title: '🏠 Payer le loyer', description: ' Avant le 5 ', checklist_title: 'Étapes', checklist_items: ['Virer'], labels: ['Admin'] }, { title: '🏠 Payer le loyer', description: 'Avant le 5', checklistTitle: 'Étapes', items: ['Virer'], labelNames: ['Admin'] }],
  ])('%s', (_n, answer, want) => {
    expect(deriveDraft(answer, '  payer loyer ', ' Checklist ')).toMatchObject(want);
  });
});
