import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));

import fs from 'node:fs';
import path from 'node:path';
import { REFRESH_TIMEOUT_MS, UPLOAD_TIMEOUT_MS, isOutcomeUnknown, makeApi, uploadFile } from '../api';
import { onApiNotice, type ApiNotice } from '../notices';
import { useAuthStore } from '../../stores/auth';
import { useToastStore } from '../../stores/toast';
import { installScriptedFetch, json, settle, type Answer } from './scriptedFetch';

const SERVER = 'http://srv.test';
let toasts: [string, string][];

beforeEach(() => {
  vi.useFakeTimers();
  toasts = [];
  useToastStore.setState({ show: (m: string, t = 'error') => void toasts.push([m, t]) });
  useAuthStore.setState({ token: 'old', refreshToken: 'r1', serverUrl: SERVER, user: null });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const ok = json(200, { ok: true });
const e500 = (text = 'boom') => ({ status: 500, body: text });
const e401: Answer = { status: 401, body: 'expired' };
const pair = json(200, { accessToken: 'new', refreshToken: 'r2' });
const html200: Answer = { status: 200, body: '<!DOCTYPE html><html><body>Wi-Fi sign-in</body></html>' };
const empty200: Answer = { status: 200, body: '' };

interface Row {
  name: string;
  method?: string;
  options?: { silent?: boolean; noRetry?: boolean };
  refreshToken?: string | null;
  api: Answer[];
  refresh?: Answer[];
  /** Send times of the calls (refreshes excluded), in ms from the start. */
  times: number[];
  /** Bearer token of each call. */
  tokens?: string[];
  refreshes?: number;
  toasts: string[];
  outcome: { resolves: unknown } | { rejects: RegExp | string; code?: string | null; name?: string };
  loggedOut?: boolean;
  /** Whether the rejection says the outcome of the write is unknown. */
  unknown?: boolean;
}

const SESSION = 'Session expirée, reconnecte-toi';
const RESEAU = 'Erreur réseau, réessaie';
const REFUSE = 'Accès refusé';

const e404: Answer = { status: 404, body: 'nf' };
const stalled = (status = 200): Answer => ({ status, body: '{"ok":true}', headAfter: 1000, bodyNeverEnds: true });

const rows: Row[] = [
  { name: '2xx with JSON', api: [ok], times: [0], toasts: [], outcome: { resolves: { ok: true } } },
  { name: '204', api: [{ status: 204 }], times: [0], toasts: [], outcome: { resolves: null } },

  // A success status whose body is not JSON: one request, no toast, the network text.
  {
    name: 'GET answered 200 with an HTML page: one request, no toast',
    api: [html200, ok], times: [0], toasts: [], outcome: { rejects: RESEAU, name: 'Error' }, unknown: false,
  },
  { name: 'GET answered 200 with an empty body', api: [empty200, ok], times: [0], toasts: [], outcome: { rejects: RESEAU }, unknown: false },
  {
    name: 'POST answered 201 with an HTML page: not sent again, no toast, outcome unknown',
    method: 'POST', api: [{ status: 201, body: '<html>' }, ok], times: [0], toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },
  {
    name: 'DELETE answered 200 with an empty body: outcome unknown',
    method: 'DELETE', api: [empty200, ok], times: [0], toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },
  {
    name: 'silent PATCH answered with an HTML page: no toast',
    method: 'PATCH', options: { silent: true }, api: [html200], times: [0], toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },
  {
    name: 'noRetry GET answered with an HTML page: one attempt',
    options: { noRetry: true }, api: [html200, ok], times: [0], toasts: [], outcome: { rejects: RESEAU },
  },

  {
    name: '401, the refresh answers after 6 s: its token is used',
    api: [e401, ok], refresh: [json(200, { accessToken: 'new', refreshToken: 'r2' }, { headAfter: 6000 })],
    times: [0, 6000], tokens: ['old', 'new'], refreshes: 1, toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: '401, refresh gives a token: repeat at once with it',
    api: [e401, ok], refresh: [pair], times: [0, 0], tokens: ['old', 'new'], refreshes: 1,
    toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'POST 401, refresh gives a token: the refused POST is sent once more',
    method: 'POST', api: [e401, ok], refresh: [pair], times: [0, 0], tokens: ['old', 'new'], refreshes: 1,
    toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: '401 with no refresh token stored',
    refreshToken: null, api: [e401], times: [0], refreshes: 0,
    toasts: [SESSION], outcome: { resolves: null }, loggedOut: true,
  },
  ...[400, 401, 403].map((status) => ({
    name: `401, refresh refused with ${status}: signed out`,
    api: [e401], refresh: [{ status, body: 'no' }], times: [0], refreshes: 1,
    toasts: [SESSION], outcome: { resolves: null }, loggedOut: true,
  })),
  // A refresh that failed on the way keeps the session: the call fails with the network text.
  ...([
    ['answered 500', e500()],
    ['answered 502 with an HTML page', { status: 502, body: '<!DOCTYPE html><html></html>' }],
    ['answered 200 with an HTML page', html200],
    ['answered text that is not JSON', { status: 200, body: 'hello' }],
    ['answered without a token', json(200, { refreshToken: 'r2' })],
    ['dropped', 'network'],
    ['hanging for 30 s', 'hang'],
    ['whose body never ends', { status: 200, body: '{}', bodyNeverEnds: true }],
  ] as [string, Answer][]).map(([how, answer]) => ({
    name: `401, refresh ${how}: the session stays, the call fails with the network text`,
    api: [e401, ok], refresh: [answer], times: [0], refreshes: 1,
    toasts: [RESEAU], outcome: { rejects: RESEAU }, unknown: false, loggedOut: false,
  })),
  {
    name: 'POST 401, refresh answered 500: a plain failure with the network toast',
    method: 'POST', api: [e401, ok], refresh: [e500()], times: [0], refreshes: 1,
    toasts: [RESEAU], outcome: { rejects: RESEAU }, unknown: false, loggedOut: false,
  },
  {
    name: 'PUT 500, then 401 and a refresh answered 500: the first attempt may have been applied',
    method: 'PUT', api: [e500(), e401, ok], refresh: [e500()], times: [0, 1000], refreshes: 1,
    toasts: [], outcome: { rejects: RESEAU }, unknown: true, loggedOut: false,
  },
  {
    name: 'silent: a transient refresh failure shows no toast',
    options: { silent: true }, api: [e401], refresh: ['network'], times: [0], refreshes: 1,
    toasts: [], outcome: { rejects: RESEAU }, loggedOut: false,
  },
  {
    name: 'second 401 after a refresh in the same call',
    api: [e401, e401], refresh: [pair], times: [0, 0], tokens: ['old', 'new'], refreshes: 1,
    toasts: [SESSION], outcome: { resolves: null }, loggedOut: true,
  },
  {
    name: '403 membership_required',
    api: [json(403, { error: 'membership_required' })], times: [0],
    toasts: ['t(cotisation.refusRequise)'], outcome: { rejects: '403', code: 'membership_required' },
  },
  {
    name: '403 shared_project_requires_membership',
    api: [json(403, { error: 'shared_project_requires_membership' })], times: [0],
    toasts: ['t(cotisation.refusProjetPartage)'],
    outcome: { rejects: '403', code: 'shared_project_requires_membership' },
  },
  {
    name: '403 not JSON',
    api: [{ status: 403, body: 'Forbidden' }], times: [0], toasts: [REFUSE], outcome: { rejects: '403', code: null },
  },
  {
    name: '403 with another error',
    api: [json(403, { error: 'nope' })], times: [0], toasts: [REFUSE], outcome: { rejects: '403', code: null },
  },
  {
    name: '403 whose body never ends: a refusal without a code',
    method: 'POST', api: [{ status: 403, body: '', bodyNeverEnds: true }], times: [0], toasts: [REFUSE], outcome: { rejects: '403', code: null },
  },
  {
    name: '500 on every attempt: 4 requests 1, 2 and 4 s apart',
    api: [e500('a'), e500('b'), e500('c'), e500('last body')], times: [0, 1000, 3000, 7000],
    toasts: [RESEAU], outcome: { rejects: 'last body' },
  },
  {
    name: '500 then 200',
    api: [e500(), ok], times: [0, 1000], toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'GET answered 404: the server\'s answer, one request and no toast',
    api: [e404, { status: 204 }], times: [0], toasts: [], outcome: { rejects: 'nf' }, unknown: false,
  },
  ...[408, 429].map((status) => ({
    name: `GET answered ${status}: it may pass, so it is asked again`,
    api: [{ status, body: 'later' }, { status: 204 }], times: [0, 1000], toasts: [], outcome: { resolves: null },
  })),
  {
    name: 'GET answered 429 on every attempt: the network notice',
    api: [{ status: 429, body: 'a' }, { status: 429, body: 'b' }, { status: 429, body: 'c' }, { status: 429, body: 'slow down' }],
    times: [0, 1000, 3000, 7000], toasts: [RESEAU], outcome: { rejects: 'slow down' }, unknown: false,
  },
  {
    name: 'network failure on every attempt: the network text, not the engine\'s',
    api: ['network', 'network', 'network', 'network'], times: [0, 1000, 3000, 7000],
    toasts: [RESEAU], outcome: { rejects: RESEAU, name: 'Error' }, unknown: false,
  },
  {
    name: 'GET time-outs are repeated',
    api: ['hang', 'hang', 'hang', 'hang'], times: [0, 6000, 13000, 22000],
    toasts: [RESEAU], outcome: { rejects: RESEAU, name: 'Error' },
  },
  {
    name: 'GET time-out then an answer',
    api: ['hang', ok], times: [0, 6000], toasts: [], outcome: { resolves: { ok: true } },
  },

  // A create is never sent again blind after the server may have acted.
  ...([
    ['answered 500', e500('boom'), 'boom'],
    ['answered 502 with an HTML page', { status: 502, body: '<html>Bad Gateway</html>' }, '<html>Bad Gateway</html>'],
    ['dropped', 'network', RESEAU],
    ['timed out', 'hang', RESEAU],
    ['whose body never ends', stalled(), RESEAU],
  ] as [string, Answer, string][]).map(([how, answer, text]) => ({
    name: `POST ${how}: one request, no toast, outcome unknown`,
    method: 'POST', api: [answer, ok], times: [0], toasts: [], outcome: { rejects: text }, unknown: true,
  })),
  {
    name: 'POST answered 400: the server\'s answer, one request, its text and no toast',
    method: 'POST', api: [{ status: 400, body: 'Mot de passe actuel incorrect' }, ok], times: [0], toasts: [],
    outcome: { rejects: 'Mot de passe actuel incorrect' }, unknown: false,
  },
  ...[404, 409, 422].map((status) => ({
    name: `PATCH answered ${status}: one request, no toast`,
    method: 'PATCH', api: [{ status, body: 'conflict' }, ok], times: [0], toasts: [], outcome: { rejects: 'conflict' }, unknown: false,
  })),
  {
    name: 'silent POST time-out',
    method: 'POST', options: { silent: true, noRetry: true }, api: ['hang'], times: [0],
    toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },

  // PUT, PATCH and DELETE keep their attempts; a last failure that may follow the server's action is unknown.
  {
    name: 'PATCH time-out after a 500 is sent again',
    method: 'PATCH', api: [e500(), 'hang', ok], times: [0, 1000, 8000], toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'PUT 500 on every attempt: no toast, outcome unknown',
    method: 'PUT', api: [e500('a'), e500('b'), e500('c'), e500('last')], times: [0, 1000, 3000, 7000],
    toasts: [], outcome: { rejects: 'last' }, unknown: true,
  },
  {
    name: 'PATCH dropped on every attempt: no toast, outcome unknown',
    method: 'PATCH', api: ['network', 'network', 'network', 'network'], times: [0, 1000, 3000, 7000],
    toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },
  {
    name: 'PUT whose last attempt is refused with a 400: the server\'s answer, no network toast',
    method: 'PUT', api: [e500(), e500(), e500(), { status: 400, body: 'bad' }], times: [0, 1000, 3000, 7000],
    toasts: [], outcome: { rejects: 'bad' }, unknown: false,
  },
  {
    name: 'DELETE network failure is still repeated',
    method: 'DELETE', api: ['network', { status: 204 }], times: [0, 1000], toasts: [], outcome: { resolves: null },
  },
  {
    name: 'DELETE answered 404 on a repeat after a 500: done',
    method: 'DELETE', api: [e500(), e404], times: [0, 1000], toasts: [], outcome: { resolves: null },
  },
  {
    name: 'DELETE answered 404 on a repeat after a time-out: done',
    method: 'DELETE', api: ['hang', e404], times: [0, 6000], toasts: [], outcome: { resolves: null },
  },
  {
    name: 'DELETE answered 404 at once: the server\'s answer, not asked again',
    method: 'DELETE', api: [e404, e404, e404, e404], times: [0], toasts: [], outcome: { rejects: 'nf' }, unknown: false,
  },
  {
    name: 'DELETE refused with a 401, refreshed, then 404: nothing was deleted by this call',
    method: 'DELETE', api: [e401, e404, e404, e404], refresh: [pair], times: [0, 0],
    toasts: [], outcome: { rejects: 'nf' }, unknown: false,
  },

  // The bound covers the whole answer, head and body.
  {
    name: 'head at 2000 ms, body at 4900 ms: within the bound',
    api: [json(200, [1], { headAfter: 2000, bodyAfter: 2900 })], times: [0], toasts: [], outcome: { resolves: [1] },
  },
  {
    name: 'GET head at 1000 ms, body 20 s later: each attempt ends at 5 s',
    api: [json(200, [1], { headAfter: 1000, bodyAfter: 20000 }), ok], times: [0, 6000], toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'GET whose body never ends: 4 attempts of 5 s, then the network toast',
    api: [stalled(), stalled(), stalled(), stalled()], times: [0, 6000, 13000, 22000],
    toasts: [RESEAU], outcome: { rejects: RESEAU }, unknown: false,
  },
  {
    name: 'GET 500 whose body never ends: the attempt failed, asked again',
    api: [stalled(500), ok], times: [0, 6000], toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'PATCH whose body never ends on every attempt: outcome unknown',
    method: 'PATCH', api: [stalled(), stalled(), stalled(), stalled()], times: [0, 6000, 13000, 22000],
    toasts: [], outcome: { rejects: RESEAU }, unknown: true,
  },

  {
    name: 'noRetry: one attempt',
    options: { noRetry: true }, api: [e500('x'), ok], times: [0], toasts: [RESEAU], outcome: { rejects: 'x' },
  },
  {
    name: 'noRetry: a 401 and a refresh make exactly two requests',
    options: { noRetry: true }, api: [e401, json(200, 'second')], refresh: [pair],
    times: [0, 0], tokens: ['old', 'new'], refreshes: 1, toasts: [], outcome: { resolves: 'second' },
  },
  {
    name: 'the repeat after a refresh is attempt 2: its failure waits 2000 ms',
    api: [e401, 'network', ok], refresh: [pair], times: [0, 0, 2000], tokens: ['old', 'new', 'new'],
    toasts: [], outcome: { resolves: { ok: true } },
  },
  {
    name: 'a 401 on the last attempt gets one extra attempt',
    api: [e500(), e500(), e500(), e401, e500('after')], refresh: [pair],
    times: [0, 1000, 3000, 7000, 7000], tokens: ['old', 'old', 'old', 'old', 'new'],
    toasts: [RESEAU], outcome: { rejects: 'after' },
  },
  {
    name: 'silent: no toast when attempts run out',
    options: { silent: true }, api: [e500(), e500(), e500(), e500('z')], times: [0, 1000, 3000, 7000],
    toasts: [], outcome: { rejects: 'z' },
  },
  {
    name: 'silent: an expiry still signs out',
    options: { silent: true }, refreshToken: null, api: [e401], times: [0],
    toasts: [], outcome: { resolves: null }, loggedOut: true,
  },
  {
    name: 'silent: no refusal toast',
    options: { silent: true }, api: [json(403, { error: 'membership_required' })], times: [0],
    toasts: [], outcome: { rejects: '403', code: 'membership_required' },
  },
];

describe('call function', () => {
  it.each(rows)('$name', async (row) => {
    if (row.refreshToken !== undefined) useAuthStore.setState({ refreshToken: row.refreshToken });
    const { sent } = installScriptedFetch({ api: row.api, refresh: row.refresh });
    const api = makeApi(SERVER, 'old');
    const result = await settle(api(row.method ?? 'GET', '/api/thing', undefined, row.options));

    const calls = sent.filter((r) => !r.refresh);
    expect(calls.map((r) => r.at)).toEqual(row.times);
    if (row.tokens) expect(calls.map((r) => r.headers.Authorization)).toEqual(row.tokens.map((t) => 'Bearer ' + t));
    if (row.refreshes !== undefined) expect(sent.filter((r) => r.refresh)).toHaveLength(row.refreshes);
    expect(toasts.map((t) => t[0])).toEqual(row.toasts);
    expect(toasts.every((t) => t[1] === 'error')).toBe(true);

    if ('resolves' in row.outcome) {
      expect(result).toEqual({ ok: true, value: row.outcome.resolves });
    } else {
      expect(result.ok).toBe(false);
      const error = (result as { error: any }).error;
      if (typeof row.outcome.rejects === 'string') expect(error.message).toBe(row.outcome.rejects);
      else expect(String(error?.message)).toMatch(row.outcome.rejects);
      if (row.outcome.code !== undefined) {
        expect(error.status).toBe(403);
        expect(error.code).toBe(row.outcome.code);
      }
      if (row.outcome.name) expect(error.name).toBe(row.outcome.name);
      if (row.unknown !== undefined) expect(isOutcomeUnknown(error)).toBe(row.unknown);
    }
    expect(useAuthStore.getState().token === null).toBe(row.loggedOut ?? false);
  });

  it('gives up after 27 s when the server never answers', async () => {
    const { sent } = installScriptedFetch({ api: ['hang', 'hang', 'hang', 'hang'] });
    const started = Date.now();
    const result = await settle(makeApi(SERVER, 't')('GET', '/api/x'));
    expect(result.ok).toBe(false);
    expect(Date.now() - started).toBe(4 * 5000 + 7000);
    expect(sent).toHaveLength(4);
  });

  it.each([
    { name: 'GET without a body nor token', token: null, body: undefined, sentBody: undefined, bearer: 'Bearer ' },
    { name: 'null body', token: 'abc', body: null, sentBody: 'null', bearer: 'Bearer abc' },
    { name: 'object body', token: 'abc', body: { a: 1 }, sentBody: '{"a":1}', bearer: 'Bearer abc' },
  ])('request shape: $name', async ({ token, body, sentBody, bearer }) => {
    const { sent } = installScriptedFetch({ api: [ok] });
    await settle(makeApi(SERVER, token)('GET', '/api/a?b=c d', body));
    expect(sent[0].url).toBe(SERVER + '/api/a?b=c d');
    expect(sent[0].headers).toEqual({ Authorization: bearer, 'Content-Type': 'application/json' });
    expect(sent[0].body).toBe(sentBody);
  });

  it('the method is sent unchanged', async () => {
    const { sent } = installScriptedFetch({ api: [ok] });
    await settle(makeApi(SERVER, 't')('patch', '/api/a', {}));
    expect(sent[0].method).toBe('patch');
  });

  it('timeoutMs lengthens each attempt', async () => {
    const { sent } = installScriptedFetch({ api: [json(200, 'slow', { headAfter: 20000 })] });
    const result = await settle(makeApi(SERVER, 't', { timeoutMs: 30000 })('POST', '/api/ai', {}));
    expect(result).toEqual({ ok: true, value: 'slow' });
    expect(sent).toHaveLength(1);
  });

  it('the refresh request: no bearer, the stored refresh token, both tokens stored', async () => {
    const { sent } = installScriptedFetch({ api: [e401, ok], refresh: [pair] });
    await settle(makeApi(SERVER, 'old')('GET', '/api/x'));
    const r = sent.find((s) => s.refresh)!;
    expect(r.url).toBe(SERVER + '/api/auth/refresh');
    expect(r.method).toBe('POST');
    expect(r.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(JSON.parse(String(r.body))).toEqual({ refreshToken: 'r1' });
    expect(useAuthStore.getState()).toMatchObject({ token: 'new', refreshToken: 'r2' });
  });

  it('a refresh that hangs is given up after 30 s; the session stays', async () => {
    const { sent } = installScriptedFetch({ api: [e401], refresh: ['hang'] });
    const started = Date.now();
    const result = await settle(makeApi(SERVER, 'old')('GET', '/api/x'));
    expect(REFRESH_TIMEOUT_MS).toBe(30000);
    expect(result.ok).toBe(false);
    expect(Date.now() - started).toBe(30000);
    expect(sent.filter((s) => s.refresh)).toHaveLength(1);
    expect(useAuthStore.getState()).toMatchObject({ token: 'old', refreshToken: 'r1' });
  });

  it('after a refresh that failed on the way, the next call refreshes again and goes on', async () => {
    const { sent } = installScriptedFetch({ api: [e401, e401, ok], refresh: [e500(), pair] });
    const api = makeApi(SERVER, 'old');
    const first = await settle(api('POST', '/api/columns/c/cards', { title: 'x' }));
    expect(first.ok).toBe(false);
    expect(isOutcomeUnknown((first as { error: unknown }).error)).toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ token: 'old', refreshToken: 'r1' });
    const second = await settle(api('POST', '/api/columns/c/cards', { title: 'x' }));
    expect(second).toEqual({ ok: true, value: { ok: true } });
    expect(sent.filter((s) => s.refresh).map((s) => JSON.parse(String(s.body)).refreshToken)).toEqual(['r1', 'r1']);
    expect(useAuthStore.getState()).toMatchObject({ token: 'new', refreshToken: 'r2' });
    expect(toasts.map((t) => t[0])).toEqual([RESEAU]);
  });

  it('a failed refresh leaves the stored tokens to the sign-out only', async () => {
    installScriptedFetch({ api: [e401], refresh: [e500()] });
    const setToken = vi.spyOn(useAuthStore.getState(), 'setToken');
    await settle(makeApi(SERVER, 'old')('GET', '/api/x', undefined, { silent: true }));
    expect(setToken).not.toHaveBeenCalled();
  });

  it('concurrent 401s share one refresh and repeat with the same token', async () => {
    const { sent } = installScriptedFetch({
      api: [e401, e401, e401, ok, ok, ok],
      refresh: [json(200, { accessToken: 'shared', refreshToken: 'r2' }, { headAfter: 300 })],
    });
    const api = makeApi(SERVER, 'old');
    const results = await settle(Promise.all([api('GET', '/a'), api('GET', '/b'), api('POST', '/c', {})]));
    expect(results.ok).toBe(true);
    expect(sent.filter((s) => s.refresh)).toHaveLength(1);
    const repeats = sent.filter((s) => !s.refresh).slice(3);
    expect(repeats.map((s) => s.headers.Authorization)).toEqual(['Bearer shared', 'Bearer shared', 'Bearer shared']);
    expect(repeats.every((s) => s.at === 300)).toBe(true);
  });

  it('a 401 after the shared refresh settled starts a new one with the rotated token', async () => {
    const { sent } = installScriptedFetch({
      api: [e401, ok, e401, ok],
      refresh: [pair, json(200, { accessToken: 'newer', refreshToken: 'r3' })],
    });
    const api = makeApi(SERVER, 'old');
    await settle(api('GET', '/a'));
    await settle(api('GET', '/b'));
    const refreshes = sent.filter((s) => s.refresh).map((s) => JSON.parse(String(s.body)).refreshToken);
    expect(refreshes).toEqual(['r1', 'r2']);
    expect(useAuthStore.getState().token).toBe('newer');
  });

  describe('a session that ends while its call or refresh runs', () => {
    const TWO = 'http://two.test';
    const switchSession = () => {
      useAuthStore.getState().logout();
      useAuthStore.setState({ serverUrl: TWO, token: 'b', refreshToken: 'rB', user: null });
    };

    it('a late refresh answer is not stored over the new session, and its call signs nobody out', async () => {
      const { sent } = installScriptedFetch({
        api: [e401],
        refresh: [json(200, { accessToken: 'late', refreshToken: 'rLate' }, { headAfter: 1000 })],
      });
      const call = makeApi(SERVER, 'old')('GET', '/a');
      await vi.advanceTimersByTimeAsync(10);
      expect(sent.filter((s) => s.refresh)).toHaveLength(1);
      switchSession();
      expect(await settle(call)).toEqual({ ok: true, value: null });
      expect(useAuthStore.getState()).toMatchObject({ token: 'b', refreshToken: 'rB', serverUrl: TWO });
      expect(sent.filter((s) => !s.refresh)).toHaveLength(1);
      expect(toasts).toEqual([]);
    });

    it('a late 401 neither refreshes nor signs out the new session', async () => {
      const { sent } = installScriptedFetch({ api: [{ status: 401, body: '', headAfter: 1000 }] });
      const call = makeApi(SERVER, 'old')('POST', '/a', {});
      await vi.advanceTimersByTimeAsync(10);
      switchSession();
      expect(await settle(call)).toEqual({ ok: true, value: null });
      expect(sent.filter((s) => s.refresh)).toHaveLength(0);
      expect(useAuthStore.getState()).toMatchObject({ token: 'b', refreshToken: 'rB', serverUrl: TWO });
      expect(toasts).toEqual([]);
    });

    it('a call of the new session does not join the old refresh: it refreshes at its own server', async () => {
      const { sent } = installScriptedFetch({
        api: [e401, e401, ok],
        refresh: [json(200, { accessToken: 'late', refreshToken: 'rLate' }, { headAfter: 1000 }), json(200, { accessToken: 'b2', refreshToken: 'rB2' })],
      });
      const old = makeApi(SERVER, 'old')('GET', '/a');
      await vi.advanceTimersByTimeAsync(10);
      switchSession();
      const fresh = makeApi(TWO, 'b')('GET', '/b');
      const [a, b] = await Promise.all([settle(old), settle(fresh)]);
      expect(b).toEqual({ ok: true, value: { ok: true } });
      expect(a).toEqual({ ok: true, value: null });
      const refreshes = sent.filter((s) => s.refresh).map((s) => [s.url, JSON.parse(String(s.body)).refreshToken]);
      expect(refreshes).toEqual([
        [SERVER + '/api/auth/refresh', 'r1'],
        [TWO + '/api/auth/refresh', 'rB'],
      ]);
      expect(sent.filter((s) => !s.refresh).at(-1)!.headers.Authorization).toBe('Bearer b2');
      expect(useAuthStore.getState()).toMatchObject({ token: 'b2', refreshToken: 'rB2', serverUrl: TWO });
    });

    it('an upload of the old session does not sign out the new one', async () => {
      installScriptedFetch({ api: [{ status: 401, body: '', headAfter: 1000 }] });
      useAuthStore.setState({ refreshToken: null });
      const form = new FormData();
      const upload = uploadFile(SERVER, '/api/x', form);
      await vi.advanceTimersByTimeAsync(10);
      switchSession();
      const result = await settle(upload);
      expect(result.ok).toBe(false);
      expect(useAuthStore.getState()).toMatchObject({ token: 'b', serverUrl: TWO });
    });
  });

  it('an expiry keeps the server address of a non-official server', async () => {
    installScriptedFetch({ api: [e401] });
    useAuthStore.setState({ refreshToken: null });
    await settle(makeApi(SERVER, 'old')('GET', '/a'));
    expect(useAuthStore.getState()).toMatchObject({ token: null, refreshToken: null, user: null, serverUrl: SERVER });
  });
});

describe('uploadFile', () => {
  const form = () => {
    const f = new FormData();
    f.append('file', new Blob(['hi'], { type: 'text/plain' }), 'hi.txt');
    return f;
  };

  it.each([
    { name: 'JSON answer', api: [json(201, { id: 'a1' })], refresh: [], calls: 1, outcome: { id: 'a1' }, toasts: [] },
    { name: '401, refreshed, then OK', api: [e401, json(200, { id: 'a2' })], refresh: [pair], calls: 2, outcome: { id: 'a2' }, toasts: [], tokens: ['old', 'new'] },
    { name: '401, refreshed, 401 again', api: [e401, e401], refresh: [pair], calls: 2, outcome: 'Session expirée', toasts: [], loggedOut: true },
    { name: '401 with the refresh refused', api: [e401], refresh: [{ status: 401, body: 'no' }], calls: 1, outcome: 'Session expirée', toasts: [], loggedOut: true },
    { name: '401 with the refresh answered 500: the session stays', api: [e401], refresh: [e500()], calls: 1, outcome: RESEAU, toasts: [], unknown: false },
    { name: '403 with a code', api: [json(403, { error: 'membership_required' })], refresh: [], calls: 1, outcome: '403', toasts: ['t(cotisation.refusRequise)'] },
    { name: '403 without a code', api: [{ status: 403, body: '' }], refresh: [], calls: 1, outcome: '403', toasts: [REFUSE] },
    { name: '500: no retry, outcome unknown', api: [e500('too big'), ok], refresh: [], calls: 1, outcome: 'too big', toasts: [], unknown: true },
    { name: '413: the server refused it', api: [{ status: 413, body: 'too big' }], refresh: [], calls: 1, outcome: 'too big', toasts: [], unknown: false },
    { name: '204 is not JSON: outcome unknown', api: [{ status: 204 }], refresh: [], calls: 1, outcome: RESEAU, toasts: [], unknown: true },
    { name: '200 with an HTML page: outcome unknown', api: [html200], refresh: [], calls: 1, outcome: RESEAU, toasts: [], unknown: true },
    { name: 'network failure: the network text, outcome unknown', api: ['network' as const], refresh: [], calls: 1, outcome: RESEAU, toasts: [], unknown: true },
  ])('$name', async (row) => {
    const { sent } = installScriptedFetch({ api: row.api as Answer[], refresh: row.refresh as Answer[] });
    const result = await settle(uploadFile(SERVER, '/api/cards/c1/attachments', form()));
    const calls = sent.filter((s) => !s.refresh);
    expect(calls).toHaveLength(row.calls);
    for (const c of calls) {
      expect(c.method).toBe('POST');
      expect(Object.keys(c.headers)).toEqual(['Authorization']);
      expect(c.body).toBeInstanceOf(FormData);
    }
    if (row.tokens) expect(calls.map((c) => c.headers.Authorization)).toEqual(row.tokens.map((t) => 'Bearer ' + t));
    expect(toasts.map((t) => t[0])).toEqual(row.toasts);
    if (typeof row.outcome === 'object' && !(row.outcome instanceof RegExp)) {
      expect(result).toEqual({ ok: true, value: row.outcome });
    } else {
      expect(result.ok).toBe(false);
      const message = (result as { error: Error }).error.message;
      if (row.outcome instanceof RegExp) expect(message).toMatch(row.outcome);
      else expect(message).toBe(row.outcome);
      if ('unknown' in row) expect(isOutcomeUnknown((result as { error: Error }).error)).toBe(row.unknown);
    }
    expect(useAuthStore.getState().token === null).toBe(row.loggedOut ?? false);
  });

  it('a 401 without a stored refresh token signs out at once', async () => {
    useAuthStore.setState({ refreshToken: null });
    const { sent } = installScriptedFetch({ api: [e401] });
    const result = await settle(uploadFile(SERVER, '/api/users/me/avatar', form()));
    expect(result.ok).toBe(false);
    expect(sent).toHaveLength(1);
    expect(useAuthStore.getState().token).toBeNull();
  });

  it('waits for a slow answer, and gives up on one whose body has not ended after 120 s', async () => {
    installScriptedFetch({
      api: [json(200, { ok: 1 }, { headAfter: 60000, bodyAfter: 59000 }), { status: 200, body: '{}', headAfter: 1000, bodyNeverEnds: true }],
    });
    expect(UPLOAD_TIMEOUT_MS).toBe(120000);
    expect(await settle(uploadFile(SERVER, '/x', form()))).toEqual({ ok: true, value: { ok: 1 } });
    const started = Date.now();
    const stuck = await settle(uploadFile(SERVER, '/x', form()));
    expect(Date.now() - started).toBe(120000);
    expect(stuck.ok).toBe(false);
    const error = (stuck as { error: Error }).error;
    expect([error.message, isOutcomeUnknown(error)]).toEqual([RESEAU, true]);
    expect(toasts).toEqual([]);
  });
});

describe('notices', () => {
  it('reach whoever listens, and the call function imports no store', async () => {
    const heard: ApiNotice[] = [];
    const stop = onApiNotice((n) => heard.push(n));
    installScriptedFetch({ api: [{ status: 403, body: '' }] });
    await settle(makeApi(SERVER, 't')('GET', '/x'));
    stop();
    expect(heard).toEqual([{ message: REFUSE, type: 'error' }]);
    const source = fs.readFileSync(path.resolve(__dirname, '../api.ts'), 'utf8');
    expect(source).not.toMatch(/from ['"][^'"]*stores\//);
  });
});
