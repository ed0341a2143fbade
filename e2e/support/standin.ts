// Small client of the stand-in's control endpoints for the end-to-end suites.
import { fingerprint } from '../../testing/standin/control';
import { STANDIN_URL } from './browser';

async function call<T>(method: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(STANDIN_URL + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
  return (await res.json()) as T;
}

export const standin = {
  reset: (seed: 'empty' | 'demo' = 'empty') => call('POST', '/__control/reset', { seed }),
  ssoToken: async (email: string) => (await call<{ token: string }>('POST', '/__control/sso-token', { email })).token,
  fault: (f: {
    method?: string;
    path: string;
    status?: number;
    body?: string;
    html?: boolean;
    delayMs?: number;
    times?: number;
    contentType?: string;
    framing?: 'length' | 'none' | 'chunked';
    /** Handle the request first (the world changes), then replace its answer by the rest of the fault. */
    after?: boolean;
    /** End the connection without an answer; while armed, the stand-in keeps no connection alive. */
    drop?: 'close' | 'reset';
    /** Send the head and half the body, never the rest. */
    stall?: boolean;
  }) =>
    call('POST', '/__control/faults', f),
  clearFaults: () => call('DELETE', '/__control/faults'),
  expireTokens: (email?: string) => call('POST', '/__control/expire-tokens', email ? { email } : {}),
  requests: (path?: string, method?: string) => {
    const q = new URLSearchParams();
    if (path) q.set('path', path);
    if (method) q.set('method', method);
    return call<{ seq: number; at: number; method: string; pathname: string; authorization: string | null; json?: any; status?: number }[]>(
      'GET',
      `/__control/requests?${q}`,
    );
  },
  /** How many times the stand-in was asked to exchange this sign-on token. */
  validations: async (token: string) =>
    (await standin.requests('/api/auth/sso/validate', 'POST')).filter((r) => r.json?.token === fingerprint(token)).length,
  clearRequests: () => call('DELETE', '/__control/requests'),
  /** Writes server-side preferences of an account through its own session. */
  setPrefs: async (token: string, prefs: Record<string, string>) => {
    const res = await fetch(`${STANDIN_URL}/api/users/me/prefs`, {
      method: 'PATCH',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(prefs),
    });
    if (!res.ok) throw new Error(`prefs: ${res.status}`);
  },
  /** Follows the external login page as a browser would, and returns where it sends the user. */
  loginPageReturn: async (loginUrl: string, email: string) => {
    const u = new URL(loginUrl);
    u.searchParams.set('email', email);
    const res = await fetch(u, { redirect: 'manual' });
    return res.headers.get('location') ?? '';
  },
};
