import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));

import { QueryClient } from '@tanstack/react-query';
import { makeApi, markOutcomeUnknown } from '../../lib/api';
import { onApiNotice } from '../../lib/notices';
import { recordScope, writeRecord, type RecordWrite, type WriteOutcome } from '../write';

// A server holding one card. Each write may meet a fault: the server acts at once and holds its answer
// (`holdMs`), waits before it acts (`actAfterMs`), or acts and answers 502 (`badGateway`).
type Fault = { holdMs?: number; actAfterMs?: number; badGateway?: boolean };
type CardRecord = { id: string; title: string; column_id: string; stopwatch_started_at: number | null };

function fakeServer(faults: Fault[]) {
  const card: CardRecord = { id: '1', title: 'Réunion', column_id: 'inbox', stopwatch_started_at: null };
  const wire: string[] = [];
  const queue = [...faults];
  const answer = (status: number, body: unknown) =>
    ({ status, ok: status >= 200 && status < 300, headers: new Headers(), text: async () => JSON.stringify(body) }) as unknown as Response;
  vi.stubGlobal(
    'fetch',
    vi.fn((url: string, init: RequestInit = {}) => {
      const method = String(init.method ?? 'GET');
      const path = new URL(url).pathname;
      const body = init.body ? JSON.parse(String(init.body)) : undefined;
      wire.push(method === 'GET' ? `GET ${path}` : `${method} ${path} ${JSON.stringify(body ?? {})}`);
      if (method === 'GET') return Promise.resolve(answer(200, { ...card }));
      const fault = queue.shift() ?? {};
      const act = () => {
        if (path.endsWith('/stopwatch/start')) card.stopwatch_started_at = 1000;
        else Object.assign(card, body);
      };
      return new Promise<Response>((resolve, reject) => {
        const signal = init.signal;
        signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        setTimeout(() => {
          act();
          if (fault.badGateway) return resolve(answer(502, 'bad gateway'));
          setTimeout(() => resolve(answer(200, { ...card })), fault.holdMs ?? 0);
        }, fault.actAfterMs ?? 0);
      });
    }),
  );
  return { card, wire };
}

let client: QueryClient;
let notices: string[];
let stopNotices: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  client = new QueryClient();
  notices = [];
  stopNotices = onApiNotice((n) => void notices.push(n.message));
});
afterEach(() => {
  stopNotices();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const api = makeApi('http://srv.test', 'tok');
const scope = recordScope('card', '1');

/** A write of card fields whose page state is `shown`. */
function fieldsWrite(fields: Partial<CardRecord>, shown: { value: CardRecord | null }, extra: Partial<RecordWrite<CardRecord>> = {}): RecordWrite<CardRecord> {
  return {
    scope,
    fields: Object.keys(fields),
    send: (call) => call<CardRecord>('PATCH', '/api/cards/1', fields),
    readBack: () => api<CardRecord>('GET', '/api/cards/1', undefined, { silent: true }),
    shows: (c) => Object.entries(fields).every(([k, v]) => (c as any)[k] === v),
    apply: (c) => void (shown.value = c),
    ...extra,
  };
}

async function runAll<T>(promises: Promise<T>[]): Promise<T[]> {
  const all = Promise.all(promises);
  await vi.runAllTimersAsync();
  return all;
}

describe('writes to one record', () => {
  interface Row {
    name: string;
    faults: Fault[];
    /** When the second write is made, in ms after the first; none for a lone write. */
    secondAt?: number;
    first: Partial<CardRecord>;
    second?: Partial<CardRecord>;
    wire: string[];
    server: Partial<CardRecord>;
    outcomes: WriteOutcome<CardRecord>['outcome'][];
    notices: number;
  }
  const rows: Row[] = [
    {
      name: "the first's answer held 7 s, a later move made meanwhile: no repeat of the first, the later one wins",
      faults: [{ holdMs: 7000 }, {}],
      secondAt: 1000,
      first: { column_id: 'done' },
      second: { column_id: 'trash' },
      wire: ['PATCH /api/cards/1 {"column_id":"done"}', 'GET /api/cards/1', 'PATCH /api/cards/1 {"column_id":"trash"}'],
      server: { column_id: 'trash' },
      outcomes: ['applied', 'done'],
      notices: 0,
    },
    {
      name: 'a 502 after the server acted, a later write waiting: the first is read back, not sent again',
      faults: [{ badGateway: true }, {}],
      secondAt: 0,
      first: { column_id: 'done' },
      second: { title: 'Réunion lundi' },
      wire: ['PATCH /api/cards/1 {"column_id":"done"}', 'GET /api/cards/1', 'PATCH /api/cards/1 {"title":"Réunion lundi"}'],
      server: { column_id: 'done', title: 'Réunion lundi' },
      outcomes: ['applied', 'done'],
      notices: 0,
    },
    {
      name: 'a 502 after the server acted, nothing else waiting: sent again as before',
      faults: [{ badGateway: true }, {}],
      first: { column_id: 'done' },
      wire: ['PATCH /api/cards/1 {"column_id":"done"}', 'PATCH /api/cards/1 {"column_id":"done"}'],
      server: { column_id: 'done' },
      outcomes: ['done'],
      notices: 0,
    },
    {
      name: 'a time-out before the server acts, a later write of the same field waiting: moot, nothing said',
      faults: [{ actAfterMs: 60_000 }, {}],
      secondAt: 100,
      first: { column_id: 'done' },
      second: { column_id: 'trash' },
      wire: ['PATCH /api/cards/1 {"column_id":"done"}', 'GET /api/cards/1', 'PATCH /api/cards/1 {"column_id":"trash"}'],
      server: { column_id: 'done' },
      outcomes: ['moot', 'done'],
      notices: 0,
    },
    {
      name: 'a time-out before the server acts, a later write of another field waiting: the user is told',
      faults: [{ actAfterMs: 60_000 }, {}],
      secondAt: 100,
      first: { column_id: 'done' },
      second: { title: 'Réunion lundi' },
      wire: ['PATCH /api/cards/1 {"column_id":"done"}', 'GET /api/cards/1', 'PATCH /api/cards/1 {"title":"Réunion lundi"}'],
      server: { column_id: 'done', title: 'Réunion lundi' },
      outcomes: ['notShown', 'done'],
      notices: 1,
    },
  ];

  it.each(rows)('$name', async (row) => {
    const server = fakeServer(row.faults);
    const shown = { value: null as CardRecord | null };
    const writes = [writeRecord(client, api, fieldsWrite(row.first, shown))];
    if (row.second) {
      await vi.advanceTimersByTimeAsync(row.secondAt ?? 0);
      writes.push(writeRecord(client, api, fieldsWrite(row.second, shown)));
    }
    const outcomes = await runAll(writes);
    expect(server.wire.slice(0, row.wire.length)).toEqual(row.wire);
    // The last write made is the last one the server saw.
    expect(server.wire.filter((w) => !w.startsWith('GET')).at(-1)).toBe(row.wire.filter((w) => !w.startsWith('GET')).at(-1));
    expect(server.card).toMatchObject(row.server);
    expect(outcomes.map((o) => o.outcome)).toEqual(row.outcomes);
    // The page shows the state of the user's last write.
    expect(shown.value).toMatchObject(row.second ?? row.first);
    expect(notices).toHaveLength(row.notices);
  });
});

describe('an editor and its answer', () => {
  it('stays open with newer typing, and the next save sends it and closes', async () => {
    const server = fakeServer([{ actAfterMs: 3000 }, {}]);
    const field = { text: 'Réunion lundi', open: true };
    const save = (shown: { value: CardRecord | null }) => {
      const sent = field.text;
      return writeRecord(client, api, fieldsWrite({ title: sent }, shown, { holds: () => field.text === sent, close: () => void (field.open = false) }));
    };
    const shown = { value: null as CardRecord | null };
    const first = save(shown);
    await vi.advanceTimersByTimeAsync(1000);
    field.text = 'Réunion lundi 9h';
    expect((await runAll([first]))[0].outcome).toBe('done');
    expect(field).toEqual({ text: 'Réunion lundi 9h', open: true });
    expect(server.card.title).toBe('Réunion lundi');

    await runAll([save(shown)]);
    expect(server.card.title).toBe('Réunion lundi 9h');
    expect(field.open).toBe(false);
    expect(shown.value?.title).toBe('Réunion lundi 9h');
  });
});

describe('a read-back', () => {
  it("is applied as the answer would have been: a stopwatch started behind a 502 runs on the page", async () => {
    const server = fakeServer([{ badGateway: true }]);
    const shown = { value: null as CardRecord | null };
    const applied: CardRecord[] = [];
    const [outcome] = await runAll([
      writeRecord(client, api, {
        scope,
        send: (call) => call<CardRecord>('POST', '/api/cards/1/stopwatch/start'),
        readBack: () => api<CardRecord>('GET', '/api/cards/1', undefined, { silent: true }),
        shows: (c) => c.stopwatch_started_at !== null,
        apply: (c) => {
          applied.push(c);
          shown.value = c;
        },
      }),
    ]);
    // A create-like POST is never sent twice; the record read back goes where the answer would have.
    expect(server.wire).toEqual(['POST /api/cards/1/stopwatch/start {}', 'GET /api/cards/1']);
    expect(outcome.outcome).toBe('applied');
    expect(applied).toHaveLength(1);
    expect(shown.value?.stopwatch_started_at).toBe(1000);
    expect(notices).toEqual([]);
  });

  it('that does not show the write says so once, keeps the editor open, and a late read that finds it closes it', async () => {
    // The server acts 8 s after the request came: the read-back at the time-out misses it, a late read finds it.
    const server = fakeServer([{ actAfterMs: 8000 }]);
    const shown = { value: null as CardRecord | null };
    const field = { open: true };
    const [outcome] = await runAll([
      writeRecord(
        client,
        api,
        {
          scope,
          send: (call) => call<CardRecord>('POST', '/api/cards/1/stopwatch/start'),
          readBack: () => api<CardRecord>('GET', '/api/cards/1', undefined, { silent: true }),
          shows: (c) => c.stopwatch_started_at !== null,
          apply: (c) => void (shown.value = c),
          lateReads: true,
          close: () => void (field.open = false),
        },
        { lateReadsMs: [5000] },
      ),
    ]);
    expect(outcome.outcome).toBe('notShown');
    expect(notices).toEqual(['t(common.maybeNotSaved)']);
    await vi.runAllTimersAsync();
    expect(server.wire).toEqual(['POST /api/cards/1/stopwatch/start {}', 'GET /api/cards/1', 'GET /api/cards/1']);
    expect(field.open).toBe(false);
    expect(shown.value?.stopwatch_started_at).toBe(1000);
  });
});

describe('settling a write whose answer was lost', () => {
  const lost = async (): Promise<CardRecord | null> => {
    throw Object.assign(markOutcomeUnknown(new Error('502')));
  };
  const record = (shows: boolean) => ({ id: '1', title: shows ? 'new' : 'old', column_id: 'inbox', stopwatch_started_at: null });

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
    const result = await writeRecord(client, api, { scope, send: lost, readBack, shows: (c) => c.title === 'new', lateReads: true, close });
    expect(result.outcome).toBe(outcome);
    await vi.advanceTimersByTimeAsync(4999);
    expect(readBack).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(20000);
    expect(readBack).toHaveBeenCalledTimes(calls);
    // Closed once the write shows: at once, or by the late read that finds it.
    expect(close).toHaveBeenCalledTimes(outcome === 'applied' ? 1 : late);
  });

  it('stops its late reads when the screen goes', async () => {
    const readBack = vi.fn(async () => record(false));
    const stop = new AbortController();
    await writeRecord(client, api, { scope, send: lost, readBack, lateReads: true, shows: () => false }, { signal: stop.signal });
    stop.abort();
    await vi.advanceTimersByTimeAsync(30000);
    expect(readBack).toHaveBeenCalledTimes(1);
  });

  it('passes a refusal through and reads back nothing', async () => {
    const readBack = vi.fn(async () => record(true));
    await expect(writeRecord(client, api, { scope, send: async () => Promise.reject(new Error('refused')), readBack })).rejects.toThrow('refused');
    expect(readBack).not.toHaveBeenCalled();
    expect(notices).toEqual([]);
  });
});
