// Who the demo server answers. Without the test controls it serves the app and nobody else: a web site the user
// visits must not sign in to it, read it or be sent a sign-on token. The suites, which serve the interface from
// origins of their own, keep the open behaviour with the controls.
import type http from 'node:http';

/** The origin of the interface inside the desktop shell. */
export const APP_ORIGIN = 'orvel-asset://orvel.localhost';

/** The addresses the server is reached at on its port: the `Host` values it answers. */
export function ownHosts(port: number | string): string[] {
  return [`127.0.0.1:${port}`, `localhost:${port}`];
}

/** Why the demo refuses the request (a `Host` not its own, an `Origin` not the app's nor its own), or null. */
export function demoRefusal(req: http.IncomingMessage, port: number | string): string | null {
  const hosts = ownHosts(port);
  const host = (req.headers.host ?? '').toLowerCase();
  if (!hosts.includes(host)) return `Hôte refusé : « ${host} » ; le serveur de démonstration ne répond qu'à ${hosts.join(' ou ')}`;
  const origin = req.headers.origin;
  // No Origin: a request that no page of another site sent (curl, a navigation).
  if (origin === undefined || origin === APP_ORIGIN || hosts.some((h) => origin === `http://${h}`)) return null;
  return `Origine refusée : « ${origin} » ; le serveur de démonstration ne répond qu'à l'application (${APP_ORIGIN})`;
}

const CORS_COMMON = {
  'Access-Control-Allow-Headers': 'authorization, content-type',
  'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
  'Access-Control-Expose-Headers': 'content-type, content-length, content-disposition',
  'Access-Control-Max-Age': '600',
};

/** Every origin, as the suites need. */
export const OPEN_CORS_HEADERS: Record<string, string> = { 'Access-Control-Allow-Origin': '*', ...CORS_COMMON };

/** The cross-origin headers of an answer: every origin with the controls, else the app's alone. */
export function corsHeaders(origin: string | undefined, open: boolean): Record<string, string> {
  if (open) return OPEN_CORS_HEADERS;
  return origin === APP_ORIGIN ? { 'Access-Control-Allow-Origin': APP_ORIGIN, Vary: 'Origin', ...CORS_COMMON } : { Vary: 'Origin' };
}

/** Whether a body comes as JSON: a page of another site can send `text/plain` without asking first, not this. */
export function isJsonType(contentType: string | undefined): boolean {
  return (contentType ?? '').split(';')[0].trim().toLowerCase() === 'application/json';
}

/** Where the demo's sign-on page may send its token: back to the app, or to a page of the server's own web host. */
export function demoReturnAllowed(redirect: string, port: number | string): boolean {
  if (redirect === 'orvel://callback' || redirect.startsWith('orvel://callback?')) return true;
  let url: URL;
  try {
    url = new URL(redirect);
  } catch {
    return false;
  }
  return ownHosts(port).some((h) => url.origin === `http://${h}`);
}
