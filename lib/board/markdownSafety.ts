// Descriptions are written by other members of a project, so links and images are checked
// before anything reaches the view.

const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);
const IMAGE_SCHEMES = new Set(['http:', 'https:']);

function parse(url: string, base?: string): URL | null {
  try {
    return base ? new URL(url, base) : new URL(url);
  } catch {
    return null;
  }
}

/** The address a link may open, or null: only absolute http, https, mailto and tel addresses. */
export function safeLinkHref(href: string | null | undefined): string | null {
  if (typeof href !== 'string') return null;
  const u = parse(href.trim());
  return u && LINK_SCHEMES.has(u.protocol) ? u.href : null;
}

/**
 * The address an image may load from, or null: absolute http(s) addresses, and paths of the
 * server (resolved against its address).
 */
export function safeImageSrc(src: string | null | undefined, serverUrl: string): string | null {
  if (typeof src !== 'string' || src.trim() === '') return null;
  const s = src.trim();
  const abs = parse(s);
  if (abs) return IMAGE_SCHEMES.has(abs.protocol) ? abs.href : null;
  const server = parse(serverUrl);
  if (!server || !IMAGE_SCHEMES.has(server.protocol) || s.startsWith('//')) return null;
  const base = server.href.endsWith('/') ? server.href : server.href + '/';
  const rel = parse(s.startsWith('/') ? s.slice(1) : s, base);
  return rel && rel.origin === server.origin ? rel.href : null;
}
