import i18n from '../i18n';
import { showToast } from '../stores/toast';
import { currentSession, renewSession, reportExpiry } from './session';
import { cleMessageRefus, creerErreur403, decoderRefus } from './refusal';
import type { ApiFn, ApiOptions, HttpMethod, RefusalError, TokenPair } from './types';

export type { ApiFn, ApiOptions };

// Fixed texts: the same in every interface language.
export const TEXTE_SESSION_EXPIREE = 'Session expirée, reconnecte-toi';
export const TEXTE_ACCES_REFUSE = 'Accès refusé';
export const TEXTE_ERREUR_RESEAU = 'Erreur réseau, réessaie';
export const TEXTE_UPLOAD_SESSION_EXPIREE = 'Session expirée';

export const DEFAULT_TIMEOUT_MS = 5000;
/** A refresh that hangs counts as failed after this long; a slow server still rotates the tokens within it. */
export const REFRESH_TIMEOUT_MS = 30000;
/** Waits after failed attempts 1, 2 and 3. */
export const RETRY_WAITS_MS = [1000, 2000, 4000] as const;
const ATTEMPTS = 4;

export interface MakeApiOptions {
  /** Time allowed to each attempt until the answer's head arrives. */
  timeoutMs?: number;
}

// ---------------------------------------------------------------------------
// Shared refresh: one in flight for the whole page, joined by every caller.

// The refresh in flight belongs to one session; a call of another session never joins it.
let refreshSlot: { session: number; result: Promise<string | null> } | null = null;

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function runRefresh(serverUrl: string, session: number, refreshToken: string | null): Promise<string | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), REFRESH_TIMEOUT_MS);
  try {
    const res = await fetch(serverUrl + '/api/auth/refresh', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ refreshToken }),
      signal: controller.signal,
    });
    if (!res.ok) return null;
    const text = await res.text();
    let pair: unknown;
    try {
      pair = JSON.parse(text);
    } catch {
      return null;
    }
    if (pair === null || typeof pair !== 'object') return null;
    const { accessToken, refreshToken: nextRefresh } = pair as Partial<TokenPair>;
    // Tokens that come back after a sign-out (or a sign-in elsewhere) belong to no current session.
    if (!renewSession(session, accessToken ?? null, nextRefresh ?? null)) return null;
    return typeof accessToken === 'string' && accessToken !== '' ? accessToken : null;
  } catch {
    // Network failure or the refresh's own time-out.
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Takes the refresh in flight, or starts one at `serverUrl` with the refresh
 * token stored now. Yields the new access token, or null when it failed.
 */
export function refreshShared(serverUrl: string): Promise<string | null> {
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

function toastUnlessSilent(silent: boolean, message: string): void {
  if (!silent) showToast(message, 'error');
}

async function refusal(res: Response, silent: boolean, alwaysToast = false): Promise<RefusalError> {
  let text = '';
  try {
    text = await res.text();
  } catch {
    text = '';
  }
  const code = decoderRefus(text);
  if (alwaysToast || !silent) {
    showToast(code ? i18n.t(cleMessageRefus(code)) : TEXTE_ACCES_REFUSE, 'error');
  }
  return creerErreur403(code);
}

const OUTCOME_UNKNOWN = Symbol('outcomeUnknown');

function markOutcomeUnknown(err: unknown): Error {
  const error = err instanceof Error ? err : new Error(String(err));
  (error as Error & { [OUTCOME_UNKNOWN]?: true })[OUTCOME_UNKNOWN] = true;
  return error;
}

/**
 * True for the error of a write that timed out: the server may or may not have applied it, so the
 * caller reloads what it wrote to instead of assuming it failed.
 */
export function isOutcomeUnknown(err: unknown): boolean {
  return err instanceof Error && (err as Error & { [OUTCOME_UNKNOWN]?: true })[OUTCOME_UNKNOWN] === true;
}

function parseJson(text: string): unknown {
  return JSON.parse(text);
}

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
    let lastError: unknown = undefined;
    const repeatable = String(method).toUpperCase() === 'GET';
    const session = currentSession().id;

    for (let attempt = 1; attempt <= lastAttempt; attempt++) {
      const controller = new AbortController();
      let timedOut = false;
      const timer = setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, options.timeoutMs ?? timeoutMs);

      let res: Response;
      try {
        res = await fetch(serverUrl + path, {
          method,
          headers: { Authorization: 'Bearer ' + tokenInUse, 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
          signal: controller.signal,
        });
      } catch (err) {
        clearTimeout(timer);
        lastError = err;
        // The server may already have acted on a request that timed out:
        // only a GET is sent again, and the caller learns that the outcome is unknown.
        if (timedOut && !repeatable) {
          lastError = markOutcomeUnknown(err);
          break;
        }
        if (attempt < lastAttempt) await sleep(RETRY_WAITS_MS[attempt - 1] ?? 0);
        continue;
      }
      clearTimeout(timer);

      if (res.status === 401) {
        // A call of a session that has since been closed neither refreshes nor signs out the current one.
        if (currentSession().id !== session) return null;
        if (!refreshed && currentSession().refreshToken) {
          refreshed = true;
          const fresh = await refreshShared(serverUrl);
          if (fresh) {
            tokenInUse = fresh;
            if (attempt === lastAttempt) lastAttempt++;
            continue;
          }
        }
        if (currentSession().id !== session) return null;
        toastUnlessSilent(silent, TEXTE_SESSION_EXPIREE);
        reportExpiry(session);
        return null;
      }

      if (res.status === 403) {
        throw await refusal(res, silent);
      }

      if (res.status < 200 || res.status > 299) {
        try {
          lastError = new Error(await res.text());
        } catch (err) {
          lastError = err;
        }
        if (attempt < lastAttempt) await sleep(RETRY_WAITS_MS[attempt - 1] ?? 0);
        continue;
      }

      if (res.status === 204) return null;
      try {
        return parseJson(await res.text()) as T;
      } catch (err) {
        // A success status with a body that is not JSON (a captive portal's or a proxy's page) is no answer of
        // the server: the attempt failed. A read is asked again; a write may have reached the server behind the
        // page, so it is not repeated and the caller learns that its outcome is unknown.
        lastError = err;
        if (!repeatable) {
          lastError = markOutcomeUnknown(err);
          break;
        }
        if (attempt < lastAttempt) await sleep(RETRY_WAITS_MS[attempt - 1] ?? 0);
        continue;
      }
    }

    toastUnlessSilent(silent, TEXTE_ERREUR_RESEAU);
    throw lastError;
  };
}

/**
 * Posts a multipart form (one part "file") with the session's token. No
 * time-out, no retry; one repeat after a successful refresh.
 */
export async function uploadFile<T = any>(serverUrl: string, path: string, form: FormData): Promise<T> {
  const { id: session, token, refreshToken } = currentSession();
  const send = (bearer: string) =>
    fetch(serverUrl + path, { method: 'POST', headers: { Authorization: 'Bearer ' + bearer }, body: form });

  let res = await send(token ?? '');
  if (res.status === 401 && refreshToken) {
    const fresh = await refreshShared(serverUrl);
    if (fresh) res = await send(fresh);
  }
  if (res.status === 401) {
    reportExpiry(session);
    throw new Error(TEXTE_UPLOAD_SESSION_EXPIREE);
  }
  if (res.status === 403) throw await refusal(res, false, true);
  if (res.status < 200 || res.status > 299) throw new Error(await res.text());
  return parseJson(await res.text()) as T;
}
