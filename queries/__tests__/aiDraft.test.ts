import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));
// A write whose answer never came carries this mark, as the call function's do.
vi.mock('../../lib/api', async (original) => ({
  ...(await original<typeof import('../../lib/api')>()),
  isOutcomeUnknown: (e: unknown) => (e as { unknownOutcome?: boolean } | null)?.unknownOutcome === true,
}));
const notices: string[] = [];
vi.mock('../../lib/notices', async (original) => ({
  ...(await original<typeof import('../../lib/notices')>()),
  reportApiNotice: ({ message }: { message: string }) => notices.push(message),
}));

import { NotSavedError } from '../../lib/ai/generateTask';
import { createWrites } from '../creates';
import type { ApiFn } from '../../lib/types';
import { generateTaskWithAi, type DraftRoad } from '../aiDraft';
import { writeRecord } from '../write';

const unknownOutcome = () => Object.assign(new Error('lost'), { unknownOutcome: true });
const label = (id: string, name: string) => ({ id, name, color: '#ef4444' });

beforeEach(() => {
  notices.length = 0;
});

describe('drafting a card', () => {
  afterEach(() => vi.unstubAllGlobals());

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
  const road = (api: ApiFn, client = new QueryClient()): DraftRoad => ({
    writes: createWrites(client, { ownRecords: new Map(), pending: new Map(), lateReadsMs: [] }),
    write: (r) => writeRecord(client, api, r, { lateReadsMs: [] }),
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
    // Each write went once (the card, the description, the checklist, three items, a label), and nothing was reported.
    expect(sent).toHaveLength(7);
    expect(notices).toEqual([]);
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
    const { api, sent } = memoryApi(full, [], ['POST /api/checklists/k2/items']);
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ choices: [{ message: { content: JSON.stringify(full) } }] })));
    const outcome = await generate(input(api));
    expect(outcome).toMatchObject({ kind: 'failed', cardId: 'c1' });
    expect(outcome.kind === 'failed' && outcome.error instanceof NotSavedError).toBe(true);
    // Told once, by the write layer; the other items are sent, the labels after them not.
    expect(notices).toEqual(['common.maybeNotSaved']);
    expect(sent.filter((k) => k.includes('/items'))).toHaveLength(3);
    expect(sent.some((k) => k.endsWith('/labels'))).toBe(false);
  });
});
