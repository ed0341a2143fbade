import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

import { QueryClient } from '@tanstack/react-query';
import { markOutcomeUnknown as markUnknown } from '../../lib/api';
import { onApiNotice } from '../../lib/notices';
import { announceSignOut, provideSession } from '../../lib/session';
import { createWrites } from '../creates';

const fresh = (over: Parameters<typeof createWrites>[1] = {}) =>
  createWrites(new QueryClient(), { ownRecords: new Map(), pending: new Map(), lateReadsMs: [], ...over });


const stops: Array<() => void> = [];
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.useRealTimers();
});

describe('createWrites', () => {
  type Rec = { id: string; title: string; color?: string };
  /** How the stand-in server takes one send: made and answered, made with the answer lost, lost before it acted, or refused. */
  type SendStep = 'ok' | 'lostAfter' | 'lostBefore' | 'refused';
  /** How one list read goes. */
  type ReadStep = 'ok' | 'fail';

  /** A server holding records, a page that knows some of them, and one field the user types into. */
  function world(seed: Rec[] = []) {
    const records = [...seed];
    let next = seed.length + 1;
    const sends: SendStep[] = [];
    const reads: ReadStep[] = [];
    const notices: string[] = [];
    // What the page last listed (the board's cache), slower than the server.
    let shown = records.map((r) => r.id);
    const field = { text: '' };
    const writes = fresh({ lateReadsMs: [5000, 15000] });
    stops.push(onApiNotice((n) => void notices.push(n.message)));
    const make = (title: string, color?: string): Rec => {
      const r = { id: 'r' + next++, title, ...(color ? { color } : {}) };
      records.push(r);
      return r;
    };
    const send = async (fields: Omit<Rec, 'id'>): Promise<Rec> => {
      const step = sends.shift() ?? 'ok';
      const unknown = () => Object.assign(new Error('Erreur réseau, réessaie'), {});
      if (step === 'refused') throw Object.assign(new Error('Titre requis'), { status: 422 });
      if (step === 'lostBefore') throw markUnknown(unknown());
      const r = make(fields.title, fields.color);
      if (step === 'lostAfter') throw markUnknown(unknown());
      return r;
    };
    const press = (extra: Partial<Rec> = {}) => {
      const fields = { title: field.text.trim(), ...extra };
      return writes.press<Rec>({
        target: 'column:1',
        fields,
        send: () => send(fields),
        list: async () => ((reads.shift() ?? 'ok') === 'fail' ? null : records.map((r) => ({ ...r }))),
        id: (r) => r.id,
        known: () => shown,
        holds: () => field.text.trim() === fields.title,
        clear: () => (field.text = ''),
      });
    };
    return {
      records, sends, reads, notices, field, writes, press, make,
      reloadPage: () => (shown = records.map((r) => r.id)),
      type: (text: string) => (field.text = text),
    };
  }

  it.each([
    {
      name: 'the same text twice, both answered: two records',
      steps: [['type', 'Buy bread'], ['press', 'created'], ['type', 'Buy bread'], ['press', 'created']],
      records: 2, field: '', notices: 0,
    },
    {
      name: 'answer lost after the server made it: found at once, one record',
      steps: [['type', 'Buy bread'], ['send', 'lostAfter'], ['press', 'found']],
      records: 1, field: '', notices: 0,
    },
    {
      name: 'answer lost, then the read fails: a second press that cannot read sends nothing',
      steps: [['type', 'Buy bread'], ['send', 'lostAfter'], ['read', 'fail'], ['press', 'notShown'], ['read', 'fail'], ['press', 'unchecked']],
      records: 1, field: 'Buy bread', notices: 2,
    },
    {
      name: 'a failed read, then a press that can read finds the first record',
      steps: [['type', 'Buy bread'], ['send', 'lostAfter'], ['read', 'fail'], ['press', 'notShown'], ['press', 'found']],
      records: 1, field: '', notices: 1,
    },
    {
      name: 'lost before the server acted: the second press finds nothing and sends',
      steps: [['type', 'Buy bread'], ['send', 'lostBefore'], ['press', 'notShown'], ['press', 'created']],
      records: 1, field: '', notices: 1,
    },
    {
      name: 'a retry that succeeded ends the pending write: the same text again is sent',
      steps: [['type', 'Milk'], ['send', 'lostBefore'], ['press', 'notShown'], ['press', 'created'], ['type', 'Milk'], ['press', 'created']],
      records: 2, field: '', notices: 1,
    },
    {
      name: 'the same text again before the page reloaded: its own first record is not taken for the second',
      steps: [['type', 'Buy bread'], ['press', 'created'], ['type', 'Buy bread'], ['send', 'lostBefore'], ['press', 'notShown']],
      records: 1, field: 'Buy bread', notices: 1,
    },
    {
      name: 'another text after an unknown create is sent as a write of its own',
      steps: [['type', 'Plan A'], ['send', 'lostAfter'], ['read', 'fail'], ['press', 'notShown'], ['type', 'Plan B'], ['press', 'created']],
      records: 2, field: '', notices: 1,
    },
    {
      name: "a refusal says the server's text once, keeps the text and leaves nothing pending",
      steps: [['type', 'x'], ['send', 'refused'], ['press', 'refused'], ['press', 'created']],
      records: 1, field: '', notices: 1,
    },
  ])('$name', async ({ steps, records, field, notices }) => {
    const w = world();
    for (const [what, arg] of steps) {
      if (what === 'type') w.type(arg);
      else if (what === 'send') w.sends.push(arg as SendStep);
      else if (what === 'read') w.reads.push(arg as ReadStep);
      else await expect(w.press()).resolves.toMatchObject({ outcome: arg });
    }
    expect(w.records).toHaveLength(records);
    expect(w.field.text).toBe(field);
    expect(w.notices).toHaveLength(notices);
  });

  it('a record already on the server before the send is never taken for it', async () => {
    const w = world([{ id: 'r0', title: 'Buy bread' }]);
    w.type('Buy bread');
    w.sends.push('lostBefore');
    await expect(w.press()).resolves.toEqual({ outcome: 'notShown' });
    expect(w.field.text).toBe('Buy bread');
  });

  it('a colour is part of what is sent: another colour is another write', async () => {
    const w = world();
    w.type('Idea');
    w.sends.push('lostAfter');
    w.reads.push('fail');
    await expect(w.press({ color: '#ff0000' })).resolves.toEqual({ outcome: 'notShown' });
    // The red one landed; a press for a green one must not take it for its own.
    await expect(w.press({ color: '#00ff00' })).resolves.toMatchObject({ outcome: 'created' });
    expect(w.records.map((r) => r.color)).toEqual(['#ff0000', '#00ff00']);
  });

  it('a late read that finds the write shows it, and empties the field only while it holds what was sent', async () => {
    for (const typedOn of [false, true]) {
      const w = world();
      w.type('Buy bread');
      w.sends.push('lostAfter');
      w.reads.push('fail', 'fail');
      const shown: string[] = [];
      const fields = { title: 'Buy bread' };
      const result = await w.writes.press<Rec>({
        target: 'column:1', fields,
        send: async () => { w.make('Buy bread'); throw markUnknown(new Error('lost')); },
        list: async () => ((w.reads.shift() ?? 'ok') === 'fail' ? null : [...w.records]),
        id: (r) => r.id, known: () => [],
        show: (r) => shown.push(r!.id),
        holds: () => w.field.text.trim() === 'Buy bread',
        clear: () => (w.field.text = ''),
      });
      expect(result).toEqual({ outcome: 'notShown' });
      if (typedOn) w.type('Buy bread and milk');
      await vi.advanceTimersByTimeAsync(5000); // the first late read fails
      expect(shown).toEqual([]);
      await vi.advanceTimersByTimeAsync(15000);
      expect(shown).toEqual(['r1']);
      expect(w.field.text).toBe(typedOn ? 'Buy bread and milk' : '');
      // Settled: a press of the same text now is a new write.
      expect(w.writes.isPending('column:1', fields)).toBe(false);
    }
  });

  it('own records are one session\'s: after a sign-out and a new sign-in, only the new session\'s are never taken', async () => {
    let session = 1;
    provideSession({ current: () => ({ id: session, token: 't', refreshToken: 'r', serverUrl: 'http://s' }), renew: () => false });
    try {
      const own = new Map<string, Set<string>>();
      const server: Array<{ id: string; title: string }> = [];
      const lost = (id: string, title: string) => async () => {
        server.push({ id, title });
        throw markUnknown(new Error('lost'));
      };
      const press = (writes: ReturnType<typeof createWrites>, send: () => Promise<{ id: string; title: string }>, title: string) =>
        writes.press({ target: 'column:1', fields: { title }, send, list: async () => [...server], id: (r) => r.id, known: () => [] });
      const first = fresh({ ownRecords: own });
      await expect(press(first, async () => ({ id: 'r1', title: 'Avant' }), 'Avant')).resolves.toMatchObject({ outcome: 'created' });
      // Another session (an account or a server whose ids the page has seen under the first): r1 is new to it.
      session = 2;
      const second = fresh({ ownRecords: own });
      await expect(press(second, lost('r1', 'Après'), 'Après')).resolves.toMatchObject({ outcome: 'found', record: { id: 'r1' } });
      // Within it, its own record is never taken for another write of the same text.
      const lostBefore = async (): Promise<{ id: string; title: string }> => {
        throw markUnknown(new Error('lost'));
      };
      await expect(press(second, lostBefore, 'Après')).resolves.toEqual({ outcome: 'notShown' });
    } finally {
      provideSession({ current: () => ({ id: 0, token: null, refreshToken: null, serverUrl: '' }), renew: () => false });
    }
  });

  it('a sign-out ends the late reads', async () => {
    const w = world();
    w.type('a');
    w.sends.push('lostBefore');
    const list = vi.fn(async () => [] as Rec[]);
    await w.writes.press<Rec>({
      target: 't', fields: { title: 'a' }, send: async () => { throw markUnknown(new Error('lost')); },
      list, id: (r) => r.id, known: () => [],
    });
    announceSignOut();
    await vi.advanceTimersByTimeAsync(30000);
    expect(list).toHaveBeenCalledTimes(1);
  });
});
