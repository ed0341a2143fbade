// Single-sign-on return: only a return that this installation asked for opens a session.
import { firstAppLink } from './appLinks';

export const SSO_APP_ID = 'orvel';
export const SSO_REDIRECT_DESKTOP = 'orvel://callback';
/** Local-storage marker of a sign-on started here; the web return page reads the same key. */
export const SSO_PENDING_KEY = 'orvel-sso-pending';
/** Session-storage list of tokens already exchanged by this window. */
export const SSO_HANDLED_KEY = 'orvel-sso-handled';

/** The login page's address with `app_id` and the percent-encoded `redirect_uri`. */
export function ssoLoginAddress(loginUrl: string, redirectUri: string): string {
  const sep = loginUrl.includes('?') ? '&' : '?';
  return `${loginUrl}${sep}app_id=${SSO_APP_ID}&redirect_uri=${encodeURIComponent(redirectUri)}`;
}

/** The sign-in token of a deep link, or null when the link is not a sign-in return. */
export function tokenFromLink(urls: readonly string[] | null | undefined): string | null {
  const url = firstAppLink(urls, 'callback');
  if (!url) return null;
  if (url.pathname !== '' && url.pathname !== '/') return null;
  const token = url.searchParams.get('token');
  return token ? token : null;
}

function local(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function session(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

/** How long a sign-on started here may be answered. */
export const SSO_PENDING_TTL_MS = 10 * 60 * 1000;

interface PendingSignOn {
  nonce: string;
  startedAt: number;
}

function randomNonce(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Reads a stored marker: only one written by this code, started within its life, counts. */
function readPending(text: string | null | undefined, now: number): PendingSignOn | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object') return null;
  const { nonce, startedAt } = value as Partial<PendingSignOn>;
  if (typeof nonce !== 'string' || !/^[0-9a-f]{32}$/.test(nonce)) return null;
  if (typeof startedAt !== 'number' || !Number.isFinite(startedAt)) return null;
  // A start in the future is a clock that moved back or a forged marker: neither is a sign-on of ours.
  if (startedAt > now || now - startedAt >= SSO_PENDING_TTL_MS) return null;
  return { nonce, startedAt };
}

/** Marks a sign-on as started from here; it may be answered once, within its life. */
export function markSignOnPending(now: number = Date.now()): void {
  try {
    local()?.setItem(SSO_PENDING_KEY, JSON.stringify({ nonce: randomNonce(), startedAt: now }));
  } catch {
    // Without storage no return can be accepted; the user sees the sign-in screen again.
  }
}

/** Whether a sign-on started here still waits for its return. */
export function signOnPending(now: number = Date.now()): boolean {
  try {
    return readPending(local()?.getItem(SSO_PENDING_KEY), now) !== null;
  } catch {
    return false;
  }
}

/**
 * Takes the pending marker, whatever the return then brings: true when a sign-on was waiting. A failed
 * exchange does not put it back; the user starts a new sign-on.
 */
export function takeSignOnPending(now: number = Date.now()): boolean {
  const pending = signOnPending(now);
  try {
    local()?.removeItem(SSO_PENDING_KEY);
  } catch {
    // A marker that cannot be removed still expires.
  }
  return pending;
}

function handled(): string[] {
  try {
    const list = JSON.parse(session()?.getItem(SSO_HANDLED_KEY) ?? '[]');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

export function tokenAlreadyHandled(token: string): boolean {
  return handled().includes(token);
}

export function rememberHandledToken(token: string): void {
  try {
    session()?.setItem(SSO_HANDLED_KEY, JSON.stringify([...handled(), token].slice(-20)));
  } catch {
    // Memory of the window only; the in-page guard still holds.
  }
}
