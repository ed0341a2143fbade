import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));

import { QueryClient } from '@tanstack/react-query';
import { makeApi, markOutcomeUnknown } from '../../lib/api';
import { onApiNotice } from '../../lib/notices';
import { announceSignOut, provideSession } from '../../lib/session';
import { recordScope, writeRecord, writesSettled, type RecordWrite, type WriteOutcome } from '../write';

// A server holding one card. Each write takes the next fault of the queue: the server acts at once and holds
// its answer (`holdMs`), waits before it acts (`actAfterMs`, the answer lost once the client gave up), acts and
// answers 502 (`badGateway`), or answers a status with a text without acting (`status`).
type Fault = { holdMs?: number; actAfterMs?: number; badGateway?: boolean; status?: number; text?: string };
type CardRecord = { id: string; title: string; column_id: string; due_date: string | null; stopwatch_started_at: number | null };

function fakeServer(faults: Fault[]) {
  const card: CardRecord = { id: '1', title: 'Réunion', column_id: 'inbox', due_date: '2026-12-24', stopwatch_started_at: null };
  const server = { card, deleted: false, wire: [] as string[] };
  const queue = [...faults];
  const answer = (status: number, body: unknown, raw = false) =>
    ({ status, ok: status >= 200 && status < 300, headers: new Headers(), text: async () => (raw ? String(body) : JSON.stringify(body)) }) as unknown as Response;
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const method = String(init.method ?? 'GET');
      const path = new URL(url).pathname;
      const body = init.body ? JSON.parse(String(init.body)) : undefined;
      server.wire.push(method === 'GET' ? `GET ${path}` : `${method} ${path}${body ? ' ' + JSON.stringify(body) : ''}`);
      if (method === 'GET') return Promise.resolve(server.deleted ? answer(404, 'gone', true) : answer(200, { ...card }));
      const fault = queue.shift() ?? {};
      if (fault.status) return Promise.resolve(answer(fault.status, fault.text ?? '', true));
      const act = () => {
        if (server.deleted) return;
        if (method === 'DELETE') server.deleted = true;
        else if (path.endsWith('/stopwatch/start')) card.stopwatch_started_at = 1000;
        else if (path.endsWith('/stopwatch/stop')) card.stopwatch_started_at = null;
        else Object.assign(card, body);
      };
      return new Promise<Response>((resolve, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        setTimeout(() => {
          act();
          if (fault.badGateway) return resolve(answer(502, 'bad gateway', true));
          setTimeout(() => resolve(answer(200, { ...card })), fault.holdMs ?? 0);
        }, fault.actAfterMs ?? 0);
      });
    }),
  );
  return server;
}

let client: QueryClient;
let notices: string[];
let stopNotices: () => void;
let sessionId: number;
beforeEach(() => {
  vi.useFakeTimers();
  client = new QueryClient();
  notices = [];
  stopNotices = onApiNotice((n) => void notices.push(n.message));
  sessionId = 1;
  provideSession({ current: () => ({ id: sessionId, token: 'tok', refreshToken: null, serverUrl: 'http://srv.test' }), renew: () => false });
});
afterEach(() => {
  stopNotices();
  announceSignOut();
  provideSession({ current: () => ({ id: 0, token: null, refreshToken: null, serverUrl: '' }), renew: () => false });
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const api = makeApi('http://srv.test', 'tok');
const scope = recordScope('card', '1');
const readCard = () => api<CardRecord>('GET', '/api/cards/1', undefined, { silent: true });

type Shown = { value: CardRecord | null };

/** A write of card fields whose page state is `shown`. */
function fieldsWrite(fields: Partial<CardRecord>, shown: Shown, extra: Partial<RecordWrite<CardRecord>> = {}): RecordWrite<CardRecord> {
  return {
    scope,
    fields: Object.keys(fields),
    send: (call) => call<CardRecord>('PATCH', '/api/cards/1', fields),
    readBack: readCard,
    shows: (c) => Object.entries(fields).every(([k, v]) => (c as any)[k] === v),
    apply: (c) => void (shown.value = c),
    ...extra,
  };
}

/** Starts or stops the stopwatch; the page shows whether it runs. */
function stopwatchWrite(start: boolean, shown: Shown): RecordWrite<CardRecord> {
  return {
    scope,
    fields: ['stopwatch'],
    send: (call) => call<CardRecord>('POST', `/api/cards/1/stopwatch/${start ? 'start' : 'stop'}`),
    readBack: readCard,
    shows: (c) => (c.stopwatch_started_at !== null) === start,
    apply: (c) => void (shown.value = c),
  };
}

function deleteWrite(): RecordWrite<CardRecord> {
  return {
    scope,
    deletes: true,
    send: async (call) => {
      await call('DELETE', '/api/cards/1');
      return null;
    },
  };
}

/** Runs writes made at the given times (ms from the start) and every timer after them. */
async function sequence(steps: Array<{ at: number; write: () => Promise<WriteOutcome<CardRecord>> }>) {
  const outcomes: Promise<WriteOutcome<CardRecord>>[] = [];
  let now = 0;
  for (const step of steps) {
    await vi.advanceTimersByTimeAsync(step.at - now);
    now = step.at;
    outcomes.push(step.write());
  }
  const all = Promise.all(outcomes);
  await vi.runAllTimersAsync();
  return (await all).map((o) => o.outcome);
}

const writesOnly = (wire: string[]) => wire.filter((w) => !w.startsWith('GET'));

describe("the user's last write holds", () => {
  const rows: Array<{
    name: string;
    faults: Fault[];
    steps: Array<{ at: number; make: (shown: Shown) => RecordWrite<CardRecord> }>;
    writes: string[];
    server: Partial<CardRecord>;
    shown: Partial<CardRecord>;
    outcomes: string[];
    notices: string[];
  }> = [
    {
      name: "the first's answer held 7 s, a later move made meanwhile: no repeat of the first, the later one wins",
      faults: [{ holdMs: 7000 }, {}],
      steps: [
        { at: 0, make: (s) => fieldsWrite({ column_id: 'done' }, s) },
        { at: 1000, make: (s) => fieldsWrite({ column_id: 'trash' }, s) },
      ],
      writes: ['PATCH /api/cards/1 {"column_id":"done"}', 'PATCH /api/cards/1 {"column_id":"trash"}'],
      server: { column_id: 'trash' },
      shown: { column_id: 'trash' },
      outcomes: ['applied', 'done'],
      notices: [],
    },
    {
      name: 'a time-out before the server acts, a later write of the same field waiting: moot, nothing said, the later one wins',
      faults: [{ actAfterMs: 20_000 }, {}],
      steps: [
        { at: 0, make: (s) => fieldsWrite({ column_id: 'done' }, s) },
        { at: 100, make: (s) => fieldsWrite({ column_id: 'trash' }, s) },
      ],
      // The first lands at 20 s, over the later one: the later one is sent again.
      writes: ['PATCH /api/cards/1 {"column_id":"done"}', 'PATCH /api/cards/1 {"column_id":"trash"}', 'PATCH /api/cards/1 {"column_id":"trash"}'],
      server: { column_id: 'trash' },
      shown: { column_id: 'trash' },
      outcomes: ['moot', 'done'],
      notices: [],
    },
    {
      name: 'an earlier title held 20 s lands after a later title was made: the later one is sent again once, nothing more said',
      faults: [{ actAfterMs: 20_000 }, { status: 503 }, { status: 503 }, { status: 503 }, {}],
      steps: [
        { at: 0, make: (s) => fieldsWrite({ title: 'Garage samedi' }, s) },
        { at: 14_000, make: (s) => fieldsWrite({ title: 'Garage dimanche' }, s) },
      ],
      writes: [
        ...Array(4).fill('PATCH /api/cards/1 {"title":"Garage samedi"}'),
        'PATCH /api/cards/1 {"title":"Garage dimanche"}',
        'PATCH /api/cards/1 {"title":"Garage dimanche"}',
      ],
      server: { title: 'Garage dimanche' },
      shown: { title: 'Garage dimanche' },
      outcomes: ['notShown', 'done'],
      notices: ['t(common.maybeNotSaved)'],
    },
    {
      name: 'a start held 12 s in transit, then start and stop made: the held start lands, the stop is sent again',
      faults: [{ actAfterMs: 12_000 }, {}, {}, {}],
      steps: [
        { at: 0, make: (s) => stopwatchWrite(true, s) },
        { at: 6000, make: (s) => stopwatchWrite(true, s) },
        { at: 8000, make: (s) => stopwatchWrite(false, s) },
      ],
      writes: [
        'POST /api/cards/1/stopwatch/start',
        'POST /api/cards/1/stopwatch/start',
        'POST /api/cards/1/stopwatch/stop',
        'POST /api/cards/1/stopwatch/stop',
      ],
      server: { stopwatch_started_at: null },
      shown: { stopwatch_started_at: null },
      outcomes: ['notShown', 'done', 'done'],
      notices: ['t(common.maybeNotSaved)'],
    },
    {
      name: 'a title answered 429 while a due-date write waits: the title is asked again, not dropped',
      faults: [{ status: 429 }, { status: 429 }, {}, {}],
      steps: [
        { at: 0, make: (s) => fieldsWrite({ title: 'Réunion lundi' }, s) },
        { at: 100, make: (s) => fieldsWrite({ due_date: null }, s) },
      ],
      writes: [...Array(3).fill('PATCH /api/cards/1 {"title":"Réunion lundi"}'), 'PATCH /api/cards/1 {"due_date":null}'],
      server: { title: 'Réunion lundi', due_date: null },
      shown: { title: 'Réunion lundi', due_date: null },
      outcomes: ['done', 'done'],
      notices: [],
    },
    {
      name: 'a time-out before the server acts, a later write of another field waiting: the first is asked again',
      faults: [{ actAfterMs: 60_000 }, {}, {}],
      steps: [
        { at: 0, make: (s) => fieldsWrite({ column_id: 'done' }, s) },
        { at: 100, make: (s) => fieldsWrite({ title: 'Réunion lundi' }, s) },
      ],
      writes: ['PATCH /api/cards/1 {"column_id":"done"}', 'PATCH /api/cards/1 {"column_id":"done"}', 'PATCH /api/cards/1 {"title":"Réunion lundi"}'],
      server: { column_id: 'done', title: 'Réunion lundi' },
      shown: { column_id: 'done', title: 'Réunion lundi' },
      outcomes: ['done', 'done'],
      notices: [],
    },
  ];

  it.each(rows)('$name', async (row) => {
    const server = fakeServer(row.faults);
    const shown: Shown = { value: null };
    const outcomes = await sequence(row.steps.map((s) => ({ at: s.at, write: () => writeRecord(client, api, s.make(shown)) })));
    expect(writesOnly(server.wire)).toEqual(row.writes);
    expect(server.card).toMatchObject(row.server);
    expect(outcomes).toEqual(row.outcomes);
    expect(shown.value).toMatchObject(row.shown);
    expect(notices).toEqual(row.notices);
  });

  it('an edit held, then a delete of its record: the edit gives way without a word, and the delete is made', async () => {
    const server = fakeServer([{ actAfterMs: 8000 }, {}]);
    const shown: Shown = { value: null };
    const outcomes = await sequence([
      { at: 0, write: () => writeRecord(client, api, fieldsWrite({ title: 'Réunion mardi' }, shown)) },
      { at: 1000, write: () => writeRecord(client, api, deleteWrite()) },
    ]);
    expect(writesOnly(server.wire)).toEqual(['PATCH /api/cards/1 {"title":"Réunion mardi"}', 'DELETE /api/cards/1']);
    expect(server.deleted).toBe(true);
    expect(outcomes).toEqual(['moot', 'done']);
    expect(notices).toEqual([]);
  });
});

describe('a refusal', () => {
  // Each road's refusal, as the server words it: said once, and the page goes back to what the server holds.
  it.each([
    { road: 'a checklist tick', method: 'PATCH', path: '/api/items/7', status: 409, text: 'Liste verrouillée par Bob' },
    { road: 'a stopwatch stop', method: 'POST', path: '/api/cards/1/stopwatch/stop', status: 422, text: 'Chronomètre déjà arrêté' },
    { road: 'a comment deletion', method: 'DELETE', path: '/api/comments/3', status: 409, text: 'Commentaire verrouillé' },
    { road: 'a label taken off', method: 'DELETE', path: '/api/cards/1/labels/2', status: 409, text: 'Étiquette verrouillée' },
    { road: 'a title', method: 'PATCH', path: '/api/cards/1', status: 400, text: 'Titre trop long' },
  ] as const)("of $road says the server's text once and shows what the server holds", async ({ method, path, status, text }) => {
    const server = fakeServer([{ status, text }]);
    const shown: Shown = { value: null };
    const outcome = await writeRecord(client, api, {
      scope,
      fields: ['x'],
      send: (call) => call<CardRecord>(method, path, method === 'DELETE' ? undefined : { x: 1 }),
      readBack: readCard,
      apply: (c) => void (shown.value = c),
    });
    expect(outcome.outcome).toBe('refused');
    expect(notices).toEqual([text]);
    expect(shown.value).toEqual(server.card);
    // Asked once: the server decided.
    expect(writesOnly(server.wire)).toHaveLength(1);
  });

  it('of the membership is said once, by its own text, and never as an error status', async () => {
    fakeServer([{ status: 403, text: '{"error":"membership_required"}' }]);
    const outcome = await writeRecord(client, api, fieldsWrite({ title: 'Réunion' }, { value: null }));
    expect(outcome.outcome).toBe('refused');
    expect(notices).toHaveLength(1);
    expect(notices[0]).not.toMatch(/403/);
  });
});

describe('writes belong to their session', () => {
  it('a write waiting at a sign-out is not sent, and the user is told once', async () => {
    const server = fakeServer([{ actAfterMs: 60_000 }]);
    const shown: Shown = { value: null };
    const first = writeRecord(client, api, stopwatchWrite(true, shown));
    const second = writeRecord(client, api, fieldsWrite({ due_date: null }, shown));
    const third = writeRecord(client, api, fieldsWrite({ title: 'Réunion' }, shown));
    await vi.advanceTimersByTimeAsync(100);
    sessionId = 2;
    announceSignOut();
    const all = Promise.all([first, second, third]);
    await vi.runAllTimersAsync();
    expect((await all).map((o) => o.outcome)).toEqual(['notShown', 'notSent', 'notSent']);
    expect(writesOnly(server.wire)).toEqual(['POST /api/cards/1/stopwatch/start']);
    expect(notices).toEqual(['t(common.maybeNotSaved)', 't(common.notSentSessionEnded)']);
  });

  it("the next session's first write to the record does not wait behind the last session's", async () => {
    const server = fakeServer([{ holdMs: 20_000 }, {}]);
    const shown: Shown = { value: null };
    const past = writeRecord(client, api, fieldsWrite({ title: 'Avant' }, shown));
    await vi.advanceTimersByTimeAsync(100);
    sessionId = 2;
    const next = writeRecord(client, api, fieldsWrite({ title: 'Après' }, shown));
    await vi.advanceTimersByTimeAsync(100);
    expect(writesOnly(server.wire)).toEqual(['PATCH /api/cards/1 {"title":"Avant"}', 'PATCH /api/cards/1 {"title":"Après"}']);
    await vi.runAllTimersAsync();
    await Promise.all([past, next]);
  });

  it('a sign-out waits for the writes under way and waiting, and not for the next session', async () => {
    const server = fakeServer([{ holdMs: 3000 }, { holdMs: 3000 }]);
    const shown: Shown = { value: null };
    void writeRecord(client, api, fieldsWrite({ title: 'Un' }, shown));
    void writeRecord(client, api, fieldsWrite({ due_date: null }, shown));
    let settled = false;
    void writesSettled(client).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(3500);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(settled).toBe(true);
    expect(server.card).toMatchObject({ title: 'Un', due_date: null });
  });
});

describe('an editor and its answer', () => {
  it('stays open with newer typing, and the next save sends it and closes', async () => {
    const server = fakeServer([{ actAfterMs: 3000 }, {}]);
    const field = { text: 'Réunion lundi', open: true };
    const shown: Shown = { value: null };
    const save = () => {
      const sent = field.text;
      return writeRecord(client, api, fieldsWrite({ title: sent }, shown, { holds: () => field.text === sent, close: () => void (field.open = false) }));
    };
    const first = save();
    await vi.advanceTimersByTimeAsync(1000);
    field.text = 'Réunion lundi 9h';
    await vi.runAllTimersAsync();
    expect((await first).outcome).toBe('done');
    expect(field).toEqual({ text: 'Réunion lundi 9h', open: true });
    expect(server.card.title).toBe('Réunion lundi');

    const second = save();
    await vi.runAllTimersAsync();
    await second;
    expect(server.card.title).toBe('Réunion lundi 9h');
    expect(field.open).toBe(false);
    expect(shown.value?.title).toBe('Réunion lundi 9h');
  });
});

describe('a read-back', () => {
  it('is applied as the answer would have been: a stopwatch started behind a 502 runs on the page', async () => {
    const server = fakeServer([{ badGateway: true }]);
    const shown: Shown = { value: null };
    const applied: CardRecord[] = [];
    const road = stopwatchWrite(true, shown);
    const done = writeRecord(client, api, { ...road, apply: (c) => (applied.push(c), road.apply!(c)) });
    await vi.runAllTimersAsync();
    // A create-like POST is never sent twice; the record read back goes where the answer would have.
    expect(server.wire).toEqual(['POST /api/cards/1/stopwatch/start', 'GET /api/cards/1']);
    expect((await done).outcome).toBe('applied');
    expect(applied).toHaveLength(1);
    expect(shown.value?.stopwatch_started_at).toBe(1000);
    expect(notices).toEqual([]);
  });

  it('that does not show the write says so once, keeps the editor open, and a late read that finds it closes it', async () => {
    // The server acts 8 s after the request came: the read-back at the time-out misses it, a late read finds it.
    const server = fakeServer([{ actAfterMs: 8000 }]);
    const shown: Shown = { value: null };
    const field = { open: true };
    const done = writeRecord(client, api, { ...stopwatchWrite(true, shown), close: () => void (field.open = false) }, { lateReadsMs: [5000] });
    await vi.runAllTimersAsync();
    expect((await done).outcome).toBe('notShown');
    expect(notices).toEqual(['t(common.maybeNotSaved)']);
    expect(server.wire).toEqual(['POST /api/cards/1/stopwatch/start', 'GET /api/cards/1', 'GET /api/cards/1']);
    expect(field.open).toBe(false);
    expect(shown.value?.stopwatch_started_at).toBe(1000);
  });
});

describe('settling a write whose answer was lost', () => {
  const lost = async (): Promise<CardRecord | null> => {
    throw markOutcomeUnknown(new Error('502'));
  };
  const record = (shows: boolean): CardRecord => ({ id: '1', title: shows ? 'new' : 'old', column_id: 'inbox', due_date: null, stopwatch_started_at: null });

  it.each([
    { name: 'shown at once', reads: [true], outcome: 'applied', late: 0, calls: 1 },
    { name: 'shown at the first late read', reads: [false, true], outcome: 'notShown', late: 1, calls: 2 },
    { name: 'shown at the second late read, after an unreadable one', reads: [false, null, true], outcome: 'notShown', late: 1, calls: 3 },
    { name: 'never shown', reads: [false, false, false], outcome: 'notShown', late: 0, calls: 3 },
    { name: 'a read that throws counts as unreadable', reads: ['throw', false, true], outcome: 'notShown', late: 1, calls: 3 },
  ] as const)('$name', async ({ reads, outcome, late, calls }) => {
    let i = 0;
    const readBack = vi.fn(async () => {
      const r = reads[i++];
      if (r === 'throw') throw new Error('read failed');
      return r === null ? null : record(r);
    });
    const close = vi.fn();
    const result = await writeRecord(client, api, { scope, send: lost, readBack, shows: (c) => c.title === 'new', close });
    expect(result.outcome).toBe(outcome);
    await vi.advanceTimersByTimeAsync(4999);
    expect(readBack).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(20000);
    expect(readBack).toHaveBeenCalledTimes(calls);
    // Closed once the write shows: at once, or by the late read that finds it.
    expect(close).toHaveBeenCalledTimes(outcome === 'applied' ? 1 : late);
  });

  it('stops its late reads at a sign-out', async () => {
    const readBack = vi.fn(async () => record(false));
    await writeRecord(client, api, { scope, send: lost, readBack, shows: () => false });
    sessionId = 2;
    announceSignOut();
    await vi.advanceTimersByTimeAsync(30000);
    expect(readBack).toHaveBeenCalledTimes(1);
  });

  it("hands an error of the road's own code back unsaid, and reads back what the server holds", async () => {
    const readBack = vi.fn(async () => record(true));
    const result = await writeRecord(client, api, { scope, send: async () => Promise.reject(new Error('no config')), readBack });
    expect(result).toMatchObject({ outcome: 'refused', error: new Error('no config') });
    expect(readBack).toHaveBeenCalledTimes(1);
    expect(notices).toEqual([]);
  });
});
