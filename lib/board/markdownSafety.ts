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

// A mail link may fill in a message, but not ask the mail client for more (attach a local file, say).
const MAIL_FIELDS = new Set(['subject', 'body', 'cc', 'bcc']);

/** A mailto address reduced to its recipients and the subject, body, cc and bcc fields, as written. */
export function safeMailto(u: URL): string {
  const fields = u.search
    .slice(1)
    .split('&')
    .filter((pair) => {
      const name = pair.split('=')[0];
      let decoded = name;
      try {
        decoded = decodeURIComponent(name);
      } catch {
        return false;
      }
      return MAIL_FIELDS.has(decoded.toLowerCase());
    });
  return 'mailto:' + u.pathname + (fields.length ? '?' + fields.join('&') : '');
}

/** The address a link may open, or null: only absolute http, https, mailto and tel addresses. */
export function safeLinkHref(href: string | null | undefined): string | null {
  if (typeof href !== 'string') return null;
  const u = parse(href.trim());
  if (!u || !LINK_SCHEMES.has(u.protocol)) return null;
  return u.protocol === 'mailto:' ? safeMailto(u) : u.href;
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
