// The card id of a card link route, as the router hands it, and of a card link opened through the shell.
import { firstAppLink } from '../appLinks';

/** The id to open: the first value when the router gives several, none when empty. */
export function cardLinkId(param: string | string[] | null | undefined): string | null {
  const v = Array.isArray(param) ? param[0] : param;
  return typeof v === 'string' && v !== '' ? v : null;
}

/** The card id of a deep link "orvel://card/{id}", or null when the first link is no card link. */
export function cardIdFromLink(urls: readonly string[] | null | undefined): string | null {
  const url = firstAppLink(urls, 'card');
  if (!url) return null;
  const m = /^\/([^/]+)\/?$/.exec(url.pathname);
  if (!m) return null;
  let id: string;
  try {
    id = decodeURIComponent(m[1]);
  } catch {
    return null;
  }
  return id.trim() !== '' && !id.includes('/') ? id : null;
}
