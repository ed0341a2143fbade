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
import { deriveDraft, generateTaskWithAi, NotSavedError, type DraftRoad } from '../generateTask';
import { createWrites } from '../../writeOutcome';

// A write whose answer never came carries this mark, as the call function's do.
vi.mock('../../api', async (original) => ({
  ...(await original<typeof import('../../api')>()),
  isOutcomeUnknown: (e: unknown) => (e as { unknownOutcome?: boolean } | null)?.unknownOutcome === true,
}));
const unknownOutcome = () => Object.assign(new Error('lost'), { unknownOutcome: true });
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

  /** A call function over an in-memory board; `fail` names a method and path prefix that rejects. */
  function boardApi(answer: unknown, fail?: string) {
    const writes: string[] = [];
    let n = 0;
    const api = (async (method: string, path: string, body?: any) => {
      if (method === 'GET') return path === '/api/users/me/ai-config' ? { ai_base_url: 'http://prov', ai_api_key: 'k' } : null;
      writes.push(`${method} ${path} ${JSON.stringify(body)}`);
      if (fail && `${method} ${path}`.startsWith(fail)) throw new Error('refused');
      if (path.endsWith('/cards')) return { id: 'c1', title: body.title };
      if (path.endsWith('/checklists')) return { id: 'k1', title: body.title, items: [] };
      if (path.endsWith('/items')) return { id: 'i' + ++n, text: body.text, is_done: 0 };
      return {};
    }) as unknown as ApiFn;
    const fetchAnswer = async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(answer) } }] }), { status: 200 });
    return { api, writes, fetchAnswer };
  }

  const input = (api: ApiFn) => ({
    api,
    note: 'payer loyer',
    columnId: 'col1',
    labels: [label('l1', 'Admin'), label('l2', 'Urgent')],
    project: { id: 'p1', ownerType: 'user', ownerId: 'u1' },
    communityAllowed: false,
    enabled: true,
    language: 'fr',
    checklistDefaultTitle: 'Checklist',
  });

  /** The board's side of a draft: its own create rules, and the column as the server lists it. */
  const road = (api: ApiFn): DraftRoad => ({
    writes: createWrites({ ownRecords: new Map(), notice: () => undefined }),
    list: async () => (await api<any[]>('GET', '/api/columns/col1/cards')) ?? [],
    known: () => [],
    holds: () => true,
    clear: () => undefined,
    drafts: new Map(),
    onLateCard: vi.fn(),
  });
  const generate = (input: Parameters<typeof generateTaskWithAi>[0], r = road(input.api)) => generateTaskWithAi(input, r);

  it('creates the card, then its description, checklist with items, and matched labels', async () => {
    const { api, writes, fetchAnswer } = boardApi({ title: 'T', description: 'D', checklist_items: ['a', 'b'], labels: ['urgent ', 'Nope'] });
    vi.stubGlobal('fetch', fetchAnswer);
    expect(await generate(input(api))).toEqual({ kind: 'done', cardId: 'c1' });
    expect(writes).toEqual([
      'POST /api/columns/col1/cards {"title":"T"}',
      'PATCH /api/cards/c1 {"description":"D"}',
      'POST /api/cards/c1/checklists {"title":"Checklist"}',
      'POST /api/checklists/k1/items {"text":"a"}',
      'POST /api/checklists/k1/items {"text":"b"}',
      'POST /api/cards/c1/labels {"labelId":"l2"}',
    ]);
  });

  it('a later step failing reports the card that exists', async () => {
    const { api, fetchAnswer } = boardApi({ checklist_items: ['a'] }, 'POST /api/checklists/');
    vi.stubGlobal('fetch', fetchAnswer);
    expect(await generate(input(api))).toMatchObject({ kind: 'failed', cardId: 'c1' });
  });

  it('an answer that is not JSON creates nothing', async () => {
    const { api, writes } = boardApi(null);
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ choices: [{ message: { content: 'Sure!' } }] })));
    expect(await generate(input(api))).toMatchObject({ kind: 'failed', cardId: null });
    expect(writes).toEqual([]);
  });

  /**
   * An in-memory server: `lost` names writes ("POST /api/checklists/" ...) that the server applies but
   * whose answer never comes, once each; `dropped` names writes it never receives.
   */
  function memoryApi(answer: unknown, lost: string[] = [], dropped: string[] = []) {
    const cards: Array<{ id: string; title: string; description?: string; labels: { id: string }[]; checklists: { id: string; title: string; items: { text: string }[] }[] }> = [];
    const sent: string[] = [];
    let n = 0;
    const take = (list: string[], key: string) => {
      const i = list.findIndex((p) => key.startsWith(p));
      if (i < 0) return false;
      list.splice(i, 1);
      return true;
    };
    const api = (async (method: string, path: string, body?: any) => {
      if (method === 'GET') {
        if (path === '/api/users/me/ai-config') return { ai_base_url: 'http://prov', ai_api_key: 'k' };
        if (path === '/api/columns/col1/cards') return cards.map((c) => ({ id: c.id, title: c.title }));
        const card = cards.find((c) => path === `/api/cards/${c.id}`);
        return card ? structuredClone(card) : null;
      }
      const key = `${method} ${path}`;
      sent.push(key);
      if (take(dropped, key)) throw unknownOutcome();
      let result: unknown = {};
      if (path === '/api/columns/col1/cards') cards.push({ id: 'c' + ++n, title: body.title, labels: [], checklists: [] }), (result = { id: 'c' + n });
      else if (method === 'PATCH') cards[0].description = body.description;
      else if (path.endsWith('/checklists')) cards[0].checklists.push({ id: 'k' + ++n, title: body.title, items: [] }), (result = { id: 'k' + n, title: body.title });
      else if (path.endsWith('/items')) cards[0].checklists[0].items.push({ text: body.text });
      else if (path.endsWith('/labels')) cards[0].labels.push({ id: body.labelId });
      if (take(lost, key)) throw unknownOutcome();
      return result;
    }) as unknown as ApiFn;
    return { api, cards, sent };
  }

  const full = { title: 'T', description: 'D', checklist_items: ['a', 'a', 'b'], labels: ['Urgent'] };

  it.each([
    ['the card', ['POST /api/columns/col1/cards']],
    ['the description', ['PATCH /api/cards/c1']],
    ['the checklist', ['POST /api/cards/c1/checklists']],
    ['an item of a text sent twice, and a label', ['POST /api/checklists/k2/items', 'POST /api/cards/c1/labels']],
  ])('a write of %s applied without an answer is read back and not sent again', async (_n, lost) => {
    const { api, cards, sent } = memoryApi(full, [...lost]);
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(full) } }] })));
    expect(await generate(input(api))).toEqual({ kind: 'done', cardId: 'c1' });
    expect(cards).toHaveLength(1);
    expect(cards[0]).toMatchObject({ description: 'D', labels: [{ id: 'l2' }] });
    expect(cards[0].checklists.map((k) => k.items.map((i) => i.text).sort())).toEqual([['a', 'a', 'b']]);
    expect(sent.filter((k) => k.endsWith('/cards'))).toHaveLength(1);
  });

  it('a card whose answer was lost and that the column does not show: pressing again finds it, without a second draft', async () => {
    const { api, cards, sent } = memoryApi(full, [], ['POST /api/columns/col1/cards']);
    const model = vi.fn(async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(full) } }] })));
    vi.stubGlobal('fetch', model);
    const r = road(api);
    expect(await generate(input(api), r)).toEqual({ kind: 'notShown' });
    expect(cards).toEqual([]);
    // The card lands late, as the server saw it; the second press of the note finds it and completes it.
    cards.push({ id: 'late', title: 'T', labels: [], checklists: [] });
    expect(await generate(input(api), r)).toEqual({ kind: 'done', cardId: 'late' });
    expect(model).toHaveBeenCalledTimes(1);
    expect(sent.filter((k) => k.endsWith('/cards'))).toHaveLength(1);
    expect(cards[0]).toMatchObject({ description: 'D', labels: [{ id: 'l2' }] });
  });

  it('a second press whose look at the column fails sends nothing and asks the model nothing', async () => {
    const { api, sent } = memoryApi(full, [], ['POST /api/columns/col1/cards']);
    const model = vi.fn(async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(full) } }] })));
    vi.stubGlobal('fetch', model);
    const r = { ...road(api), list: async () => null };
    expect(await generate(input(api), r)).toEqual({ kind: 'notShown' });
    expect(await generate(input(api), r)).toEqual({ kind: 'unchecked' });
    expect(model).toHaveBeenCalledTimes(1);
    expect(sent.filter((k) => k.endsWith('/cards'))).toHaveLength(1);
  });

  it('an item that never reached the server: the card stays, reported as maybe not saved', async () => {
    const { api } = memoryApi(full, [], ['POST /api/checklists/k2/items']);
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(full) } }] })));
    const outcome = await generate(input(api));
    expect(outcome).toMatchObject({ kind: 'failed', cardId: 'c1' });
    expect(outcome.kind === 'failed' && outcome.error instanceof NotSavedError).toBe(true);
  });
});
