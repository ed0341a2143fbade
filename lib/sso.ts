// Single-sign-on return: only a return that this installation asked for opens a session.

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
export function tokenDuLien(urls: readonly string[] | null | undefined): string | null {
  const first = urls?.[0];
  if (!first) return null;
  let url: URL;
  try {
    url = new URL(first);
  } catch {
    return null;
  }
  if (url.protocol !== 'orvel:' || url.host !== 'callback') return null;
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

export function marquerSsoEnCours(): void {
  try {
    local()?.setItem(SSO_PENDING_KEY, new Date().toISOString());
  } catch {
    // Without storage no return can be accepted; the user sees the sign-in screen again.
  }
}

export function ssoEnCours(): boolean {
  try {
    return !!local()?.getItem(SSO_PENDING_KEY);
  } catch {
    return false;
  }
}

/** Takes the pending marker: true when there was one. */
export function consommerSsoEnCours(): boolean {
  const pending = ssoEnCours();
  try {
    local()?.removeItem(SSO_PENDING_KEY);
  } catch {
    // A marker that cannot be removed is harmless: the next return is one the user asked for.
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

export function tokenDejaTraite(token: string): boolean {
  return handled().includes(token);
}

export function retenirTokenTraite(token: string): void {
  try {
    session()?.setItem(SSO_HANDLED_KEY, JSON.stringify([...handled(), token].slice(-20)));
  } catch {
    // Memory of the window only; the in-page guard still holds.
  }
}
