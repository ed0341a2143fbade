// Typed client of the stand-in's /__control/ endpoints, for tests. Every function takes the base URL.
import type { ScriptedAnswer, AiRequestRecord } from './ai';
import type { Fault, LoggedRequest } from './server';

export type { ScriptedAnswer, AiRequestRecord, Fault, LoggedRequest };
/** The log keeps passwords and tokens only as this: compare a logged one with `fingerprint(sent)`. */
export { fingerprint } from './fingerprint';

/** An account: its e-mail address or its user id. */
export type Who = string;

async function call<T>(base: string, method: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(`${base}/__control/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`control ${method} ${path}: ${res.status} ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

const who = (w: Who) => (w.includes('@') ? { email: w } : { userId: w });

export interface StandinState {
  seed: 'demo' | 'empty';
  now: number;
  users: Array<{ id: string; name: string; email: string; role: string; is_active: boolean; membership: { enforced: boolean; active: boolean } }>;
  projects: Array<{ id: string; name: string; owner_type: string; owner_id: string; read_only: boolean; columns: Array<{ id: string; name: string; type: string }> }>;
  organisations: Array<{ id: string; name: string }>;
  invitations: Array<{ token: string; org_id: string; email: string }>;
}

/** Back to a fresh world with the given seed (default: the one it started with). */
export const reset = (base: string, seed?: 'demo' | 'empty', opts: { keepClock?: boolean } = {}) =>
  call<{ ok: true; seed: string }>(base, 'POST', 'reset', { seed, ...opts });

/** Ids of every user, project (with columns), organisation and pending invitation. */
export const state = (base: string) => call<StandinState>(base, 'GET', 'state');

export const setMembership = (base: string, user: Who, m: { enforced?: boolean; active?: boolean }) =>
  call<{ enforced: boolean; active: boolean }>(base, 'POST', 'membership', { ...who(user), ...m });

/** Invalidates the access tokens of one user (or of everyone); refresh tokens stay valid. */
export const expireTokens = (base: string, user?: Who) =>
  call<{ ok: true }>(base, 'POST', 'expire-tokens', user ? who(user) : {});

/** Lifetime of access tokens issued from now on; null restores the default hour. */
export const setTokenTtl = (base: string, ms: number | null) => call<{ ms: number }>(base, 'POST', 'token-ttl', { ms });

/** A one-time single-sign-on token for the account, as the login page would mint it. */
export const mintSsoToken = (base: string, user: Who) =>
  call<{ token: string }>(base, 'POST', 'sso-token', who(user)).then((r) => r.token);

/** A session opened without a password: {accessToken, refreshToken, user}. */
export const login = (base: string, user: Who) =>
  call<{ accessToken: string; refreshToken: string; user: { id: string; name: string; email: string } }>(base, 'POST', 'login', who(user));

export interface FaultSpec {
  /** Method to hit; "*" (default) is any method except the preflight. */
  method?: string;
  /** Path without query; "*" matches any run of characters, e.g. "/api/projects/*". */
  path: string;
  /** Answer this status instead of the real answer. */
  status?: number;
  /** Body of that answer (text; or the page when html is set). */
  body?: string;
  /** Answer an HTML page. */
  html?: boolean;
  /** Wait before the head; without status the real answer follows the wait. */
  delayMs?: number;
  /** How many requests it hits (default 1); -1 (any value below 1) for all until cleared. */
  times?: number;
  /** Answer with this Content-Type instead; without a status the real answer keeps its body. */
  contentType?: string;
  /** "length" (a Content-Length header), "none" (no length, no chunks: ends at close) or "chunked" (several chunks). */
  framing?: 'length' | 'none' | 'chunked';
  /** Handle the request as usual first (the world changes), then replace its answer by the rest of the fault. */
  after?: boolean;
  /** End the connection without an answer; while armed, every answer carries `Connection: close`. */
  drop?: 'close' | 'reset';
  /** Send the head and half the body, and never finish it. */
  stall?: boolean;
}
export const addFault = (base: string, f: FaultSpec) => call<Fault>(base, 'POST', 'faults', f);
export const listFaults = (base: string) => call<Fault[]>(base, 'GET', 'faults');
export const clearFaults = (base: string) => call<{ ok: true }>(base, 'DELETE', 'faults');
/** Shorthand: the next `times` matching requests wait `delayMs` before their head. */
export const addDelay = (base: string, path: string, delayMs: number, opts: { method?: string; times?: number } = {}) =>
  addFault(base, { path, delayMs, ...opts });

/** Fix the clock at `now` (epoch ms), release it with null, or move it on by `advanceMs`. */
export const setClock = (base: string, c: { now?: number | null; advanceMs?: number }) =>
  call<{ now: number; fixed: boolean }>(base, 'POST', 'clock', c);

/** Logged requests (preflights and controls excepted), filtered by method and path pattern. */
export const requests = (base: string, filter: { method?: string; path?: string } = {}) => {
  const q = new URLSearchParams();
  if (filter.method) q.set('method', filter.method);
  if (filter.path) q.set('path', filter.path);
  const qs = q.toString();
  return call<LoggedRequest[]>(base, 'GET', `requests${qs ? `?${qs}` : ''}`);
};
export const clearRequests = (base: string) => call<{ ok: true }>(base, 'DELETE', 'requests');

/** Queue answers for the next AI completions (provider and community alike), in order. */
export const scriptAi = (base: string, answers: ScriptedAnswer[], opts: { replace?: boolean } = {}) =>
  call<{ queued: number }>(base, 'POST', 'ai/script', { answers, ...opts });

/** Standing AI behaviour: a delay before every answer, a failure status, the accepted keys. */
export const setAiBehaviour = (base: string, b: { delayMs?: number; failStatus?: number | null; keys?: string[] }) =>
  call<{ delayMs: number; failStatus: number | null; keys: string[] }>(base, 'POST', 'ai/behaviour', b);

export const aiRequests = (base: string) => call<AiRequestRecord[]>(base, 'GET', 'ai/requests');
/** Forgets the recorded AI requests and any queued answers. */
export const clearAi = (base: string) => call<{ ok: true }>(base, 'DELETE', 'ai/requests');

/** Daily community quota (null: default) and, for one user, the requests already used today. */
export const setCommunity = (base: string, c: { limit?: number | null; used?: number; user?: Who }) =>
  call<{ limit: number }>(base, 'POST', 'community', { limit: c.limit, used: c.used, ...(c.user ? who(c.user) : {}) });

/** Replace the feed served at /web/announcements.json (any JSON value). */
export const setAnnouncements = (base: string, value: unknown) => call<{ ok: true }>(base, 'PUT', 'announcements', { value });
/** Replace the manifest served at /download/orvel/latest.json (any JSON value). */
export const setManifest = (base: string, value: unknown) => call<{ ok: true }>(base, 'PUT', 'manifest', { value });

/** Deliver a notification to a user, as an outside sender would. */
export const notify = (
  base: string,
  user: Who,
  n: { type?: string; title?: string; card_title?: string; body?: string; card_id?: string; project_id?: string; url?: string },
) => call<Record<string, unknown>>(base, 'POST', 'notify', { ...who(user), ...n });
