import i18n from '../i18n';
import { markSaid, reportApiNotice } from './notices';
export { isSaid, markSaid } from './notices';
import { currentSession, renewSession, reportExpiry } from './session';
import { cleMessageRefus, creerErreur403, decoderRefus } from './refusal';
import type { ApiFn, ApiOptions, HttpMethod, RefusalError, TokenPair } from './types';

export type { ApiFn, ApiOptions };

// Fixed texts: the same in every interface language.
export const TEXTE_SESSION_EXPIREE = 'Session expirée, reconnecte-toi';
export const TEXTE_ACCES_REFUSE = 'Accès refusé';
export const TEXTE_ERREUR_RESEAU = 'Erreur réseau, réessaie';
export const TEXTE_UPLOAD_SESSION_EXPIREE = 'Session expirée';

/** Time allowed to each attempt for its whole answer, head and body. */
export const DEFAULT_TIMEOUT_MS = 5000;
/** A refresh that hangs counts as failed after this long; a slow server still rotates the tokens within it. */
export const REFRESH_TIMEOUT_MS = 30000;
/** An upload of a large file on a slow line still ends within this; one that never ends gives up here. */
export const UPLOAD_TIMEOUT_MS = 120_000;
/** Waits after failed attempts 1, 2 and 3. */
export const RETRY_WAITS_MS = [1000, 2000, 4000] as const;
const ATTEMPTS = 4;

export interface MakeApiOptions {
  /** Time allowed to each attempt for its whole answer. */
  timeoutMs?: number;
}

// ---------------------------------------------------------------------------
// One exchange whose whole answer, head and body, must arrive within a bound.

/** The bound ran out before the whole answer arrived. */
export class AnswerTimeout extends Error {
  constructor() {
    super(TEXTE_ERREUR_RESEAU);
    this.name = 'AnswerTimeout';
  }
}

export interface BoundedAnswer {
  status: number;
  ok: boolean;
  headers: Headers | undefined;
  /** The body as text; rejects (the network, the bound) when it cannot be read whole. */
  text: () => Promise<string>;
}

/**
 * Sends one request and gives up, aborting it, when its answer has not arrived whole within `timeoutMs`:
 * a body that never ends fails like a head that never comes. Call `done` once the answer is read.
 */
export function boundedFetch(
  url: string,
  init: RequestInit,
  timeoutMs: number,
): { answer: Promise<BoundedAnswer>; done: () => void } {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      reject(new AnswerTimeout());
      controller.abort();
    }, timeoutMs);
  });
  expired.catch(() => undefined);
  // A fetch that throws at once fails the exchange like one that rejects.
  const sent = new Promise<Response>((resolve) => resolve(fetch(url, { ...init, signal: controller.signal })));
  const answer = Promise.race([sent, expired]).then((res) => ({
    status: res.status,
    ok: res.ok,
    headers: res.headers,
    text: () => Promise.race([res.text(), expired]),
  }));
  return { answer, done: () => clearTimeout(timer) };
}

/** The exchange as a whole: the answer with its body read, within the bound. */
export async function fetchWithin(
  url: string,
  init: RequestInit,
  timeoutMs: number,
): Promise<{ status: number; ok: boolean; headers: Headers | undefined; text: string }> {
  const { answer, done } = boundedFetch(url, init, timeoutMs);
  try {
    const res = await answer;
    return { status: res.status, ok: res.ok, headers: res.headers, text: await res.text() };
  } finally {
    done();
  }
}

// ---------------------------------------------------------------------------
// Shared refresh: one in flight for the whole page, joined by every caller.

/**
 * A new access token; "refused" when the server turned the refresh token down (the session is over); or
 * "transient" when no answer of the server said so (a 5xx, the network, a page that is not JSON, the
 * time-out): the session stays and the next call tries again.
 */
export type RefreshOutcome = { token: string } | 'refused' | 'transient';

/** The refresh endpoint's answers that end the session; any other failure may pass. */
const REFRESH_REFUSALS = new Set([400, 401, 403]);

// The refresh in flight belongs to one session; a call of another session never joins it.
let refreshSlot: { session: number; result: Promise<RefreshOutcome> } | null = null;

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function runRefresh(serverUrl: string, session: number, refreshToken: string | null): Promise<RefreshOutcome> {
  let answer: { status: number; ok: boolean; text: string };
  try {
    answer = await fetchWithin(
      serverUrl + '/api/auth/refresh',
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ refreshToken }) },
      REFRESH_TIMEOUT_MS,
    );
  } catch {
    return 'transient';
  }
  if (REFRESH_REFUSALS.has(answer.status)) return 'refused';
  if (!answer.ok) return 'transient';
  let pair: unknown;
  try {
    pair = JSON.parse(answer.text);
  } catch {
    return 'transient';
  }
  if (pair === null || typeof pair !== 'object') return 'transient';
  const { accessToken, refreshToken: nextRefresh } = pair as Partial<TokenPair>;
  // An answer without a new access token renews nothing; the stored tokens stay for the next try.
  if (typeof accessToken !== 'string' || accessToken === '') return 'transient';
  // Tokens that come back after a sign-out (or a sign-in elsewhere) belong to no current session.
  if (!renewSession(session, accessToken, nextRefresh ?? null)) return 'refused';
  return { token: accessToken };
}

/** Takes the refresh in flight, or starts one at `serverUrl` with the refresh token stored now. */
export function refreshShared(serverUrl: string): Promise<RefreshOutcome> {
  const { id, refreshToken } = currentSession();
  if (!refreshSlot || refreshSlot.session !== id) {
    const slot = {
      session: id,
      result: runRefresh(serverUrl, id, refreshToken).finally(() => {
        if (refreshSlot === slot) refreshSlot = null;
      }),
    };
    refreshSlot = slot;
  }
  return refreshSlot.result;
}

// ---------------------------------------------------------------------------

function toast(message: string): void {
  reportApiNotice({ message, type: 'error' });
}

function toastUnlessSilent(silent: boolean, message: string): void {
  if (!silent) toast(message);
}

function refusal(text: string, silent: boolean, alwaysToast = false): RefusalError {
  const code = decoderRefus(text);
  const error = creerErreur403(code);
  if (alwaysToast || !silent) {
    toast(code ? i18n.t(cleMessageRefus(code)) : TEXTE_ACCES_REFUSE);
    markSaid(error);
  }
  return error;
}

const OUTCOME_UNKNOWN = Symbol('outcomeUnknown');

/** Marks an error as a write whose answer never said what happened. */
export function markOutcomeUnknown(error: Error): Error {
  (error as Error & { [OUTCOME_UNKNOWN]?: true })[OUTCOME_UNKNOWN] = true;
  return error;
}

/**
 * True for the error of a write whose answer never said what happened (a 5xx, a dropped connection or a
 * time-out after the server may have acted, a success status whose body is not JSON): the caller reads
 * back what it wrote to instead of assuming it failed. No toast was shown for it.
 */
export function isOutcomeUnknown(err: unknown): boolean {
  return err instanceof Error && (err as Error & { [OUTCOME_UNKNOWN]?: true })[OUTCOME_UNKNOWN] === true;
}

const SUPERSEDED = Symbol('superseded');

/** True for the error of a write that stopped repeating because a later write to its record waits. */
export function isSuperseded(err: unknown): boolean {
  return err instanceof Error && (err as Error & { [SUPERSEDED]?: true })[SUPERSEDED] === true;
}

const UNREADABLE_READ = Symbol('unreadableRead');

/**
 * True for the error of a read answered with a success status and a body that is not JSON: the call function
 * shows no toast for it, so the screen shows its own load failure.
 */
export function isUnreadableRead(err: unknown): boolean {
  return err instanceof Error && (err as Error & { [UNREADABLE_READ]?: true })[UNREADABLE_READ] === true;
}

/** The error of a failure that brought no text of the server: the network, the time-out, a body not JSON. */
function networkError(cause: unknown): Error {
  const error = new Error(TEXTE_ERREUR_RESEAU);
  (error as Error & { cause?: unknown }).cause = cause;
  return error;
}

/** What one attempt gave. */
type Attempt =
  | { kind: 'json'; value: unknown }
  | { kind: 'noContent' }
  | { kind: 'unauthorized' }
  | { kind: 'refused'; text: string }
  /** A status outside 2xx (401 and 403 aside), with the answer's text. */
  | { kind: 'status'; status: number; text: string }
  /** A success status whose body is not JSON: no answer of the server's. */
  | { kind: 'notJson'; cause: unknown }
  /** The network, a reset, the time-out, or a body that could not be read whole. */
  | { kind: 'lost'; cause: unknown };

async function attemptOnce(url: string, init: RequestInit, timeoutMs: number): Promise<Attempt> {
  const { answer, done } = boundedFetch(url, init, timeoutMs);
  try {
    let res: BoundedAnswer;
    try {
      res = await answer;
    } catch (cause) {
      return { kind: 'lost', cause };
    }
    if (res.status === 401) return { kind: 'unauthorized' };
    if (res.status === 403) {
      // A refusal whose body cannot be read is a refusal without a code.
      return { kind: 'refused', text: await res.text().catch(() => '') };
    }
    let text: string;
    try {
      text = await res.text();
    } catch (cause) {
      return { kind: 'lost', cause };
    }
    if (res.status < 200 || res.status > 299) return { kind: 'status', status: res.status, text };
    if (res.status === 204) return { kind: 'noContent' };
    try {
      return { kind: 'json', value: JSON.parse(text) };
    } catch (cause) {
      return { kind: 'notJson', cause };
    }
  } finally {
    done();
  }
}

/** A write that gives way to a later one: no toast; outcome-unknown when an attempt may have acted. */
function stopSuperseded(lastError: Error, mayHaveActed: boolean): Error {
  (lastError as Error & { [SUPERSEDED]?: true })[SUPERSEDED] = true;
  return mayHaveActed ? markOutcomeUnknown(lastError) : lastError;
}

/** Statuses that may pass when asked again: a request time-out and a rate limit. */
const TRANSIENT_4XX = new Set([408, 429]);

/** A 4xx the server decided on (401 and 403 have their own roads). */
function isServerAnswer(status: number): boolean {
  return status >= 400 && status <= 499 && !TRANSIENT_4XX.has(status);
}

/** The status of a 4xx answer the server decided on (its text is the error's message), else null. */
export function serverAnswerStatus(err: unknown): number | null {
  const status = (err as { status?: unknown } | null)?.status;
  return err instanceof Error && typeof status === 'number' && isServerAnswer(status) ? status : null;
}

/** The server's answer to a request it refused: the body's text, and the status. */
function answerFailure(status: number, text: string): Error & { status: number } {
  return Object.assign(new Error(text), { status });
}

/** Methods a server may receive twice with the same effect: sent again after a failure. */
const REPEATABLE = new Set(['GET', 'PUT', 'PATCH', 'DELETE']);

/** Builds the call function for a server address and an access token. Sends nothing. */
export function makeApi(
  serverUrl: string,
  token: string | null | undefined,
  { timeoutMs = DEFAULT_TIMEOUT_MS }: MakeApiOptions = {},
): ApiFn {
  return async function api<T = any>(
    method: HttpMethod,
    path: string,
    body?: unknown,
    options: ApiOptions = {},
  ): Promise<T | null> {
    const silent = options.silent ?? false;
    let lastAttempt = options.noRetry ? 1 : ATTEMPTS;
    let tokenInUse = token ?? '';
    let refreshed = false;
    const verb = String(method).toUpperCase();
    const isRead = verb === 'GET';
    const repeatable = REPEATABLE.has(verb);
    const session = currentSession().id;
    // The last failed attempt, and whether the server may have acted on it.
    let lastError: Error = new Error(TEXTE_ERREUR_RESEAU);
    let lastMayHaveActed = false;
    // Whether any attempt so far may have reached the server and acted.
    let mayHaveActed = false;

    for (let attempt = 1; attempt <= lastAttempt; attempt++) {
      const got = await attemptOnce(
        serverUrl + path,
        {
          method,
          headers: { Authorization: 'Bearer ' + tokenInUse, 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
        },
        options.timeoutMs ?? timeoutMs,
      );

      switch (got.kind) {
        case 'json':
          return got.value as T;
        case 'noContent':
          return null;
        case 'unauthorized': {
          // A call of a session that has since been closed neither refreshes nor signs out the current one.
          if (currentSession().id !== session) return null;
          if (!refreshed && currentSession().refreshToken) {
            refreshed = true;
            const fresh = await refreshShared(serverUrl);
            if (currentSession().id !== session) return null;
            if (fresh === 'transient') {
              // The server refused this attempt, so it made nothing; the session stays for the next call. Only
              // an earlier attempt of a write may have been applied.
              if (mayHaveActed && !isRead) throw markOutcomeUnknown(new Error(TEXTE_ERREUR_RESEAU));
              toastUnlessSilent(silent, TEXTE_ERREUR_RESEAU);
              throw silent ? new Error(TEXTE_ERREUR_RESEAU) : markSaid(new Error(TEXTE_ERREUR_RESEAU));
            }
            if (fresh !== 'refused') {
              tokenInUse = fresh.token;
              if (attempt === lastAttempt) lastAttempt++;
              continue;
            }
          }
          if (currentSession().id !== session) return null;
          toastUnlessSilent(silent, TEXTE_SESSION_EXPIREE);
          reportExpiry(session);
          return null;
        }
        case 'refused':
          throw refusal(got.text, silent);
        case 'notJson': {
          // Not the server's answer (a captive portal's or a proxy's page): one request, no toast. A read
          // shows its screen's own failure; a write may have reached the server behind the page.
          const error = networkError(got.cause);
          if (isRead) (error as Error & { [UNREADABLE_READ]?: true })[UNREADABLE_READ] = true;
          throw isRead ? error : markOutcomeUnknown(error);
        }
        case 'status': {
          // A repeated delete whose record is gone was applied by an earlier attempt.
          if (verb === 'DELETE' && got.status === 404 && mayHaveActed) return null;
          // The server's own answer (validation, not found, conflict): asking again gives the same, and it is
          // no network failure. The caller shows its text.
          if (isServerAnswer(got.status)) throw answerFailure(got.status, got.text);
          lastError = new Error(got.text);
          lastMayHaveActed = got.status >= 500;
          break;
        }
        case 'lost':
          lastError = networkError(got.cause);
          lastMayHaveActed = true;
          break;
      }
      mayHaveActed ||= lastMayHaveActed;
      // A create sent again after the server may have acted would make a second record.
      if (lastMayHaveActed && !repeatable) throw markOutcomeUnknown(lastError);
      if (attempt < lastAttempt) {
        // A repeat sent after a later write to the same record would undo it on the server.
        if (!isRead && options.superseded?.()) throw stopSuperseded(lastError, mayHaveActed);
        await sleep(RETRY_WAITS_MS[attempt - 1] ?? 0);
        if (!isRead && options.superseded?.()) throw stopSuperseded(lastError, mayHaveActed);
      }
    }

    // A write whose last attempt may have been applied: the caller reads back, and says what it finds.
    if (!isRead && lastMayHaveActed) throw markOutcomeUnknown(lastError);
    toastUnlessSilent(silent, TEXTE_ERREUR_RESEAU);
    throw silent ? lastError : markSaid(lastError);
  };
}

/**
 * Posts a multipart form (one part "file") with the session's token. No retry; one repeat after a
 * successful refresh; each exchange must end within `UPLOAD_TIMEOUT_MS`.
 */
export async function uploadFile<T = any>(serverUrl: string, path: string, form: FormData): Promise<T> {
  const { id: session, token, refreshToken } = currentSession();
  const send = async (bearer: string): Promise<Attempt> =>
    attemptOnce(serverUrl + path, { method: 'POST', headers: { Authorization: 'Bearer ' + bearer }, body: form }, UPLOAD_TIMEOUT_MS);

  let got = await send(token ?? '');
  if (got.kind === 'unauthorized' && refreshToken) {
    const fresh = await refreshShared(serverUrl);
    if (fresh === 'transient' && currentSession().id === session) throw new Error(TEXTE_ERREUR_RESEAU);
    if (typeof fresh === 'object') got = await send(fresh.token);
  }
  switch (got.kind) {
    case 'unauthorized':
      reportExpiry(session);
      throw new Error(TEXTE_UPLOAD_SESSION_EXPIREE);
    case 'refused':
      throw refusal(got.text, false, true);
    case 'status': {
      // A 5xx may follow a stored file: the caller reads back. A 4xx is the server's answer, with its text.
      if (got.status >= 500) throw markOutcomeUnknown(new Error(got.text));
      throw answerFailure(got.status, got.text);
    }
    case 'json':
      return got.value as T;
    case 'noContent':
    case 'notJson':
    case 'lost':
      throw markOutcomeUnknown(networkError(got.kind === 'noContent' ? undefined : got.cause));
  }
}
