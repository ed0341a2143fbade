// Shared content turned into a card: the title rule, the comment for an existing card, and the
// project chosen when the list arrives.
export interface SharedFile {
  /** Where the content can be read: a local path, or an address the page can fetch. */
  path: string;
  fileName?: string | null;
  mimeType?: string | null;
}

export interface SharedContent {
  text?: string | null;
  webUrl?: string | null;
  files?: SharedFile[] | null;
  meta?: { title?: string | null } | null;
}

export const TITLE_MAX = 200;
export const UNNAMED_FILE = 'fichier';

/** The first `max` characters, never ending on half of a surrogate pair. */
export function cut(text: string, max = TITLE_MAX): string {
  if (text.length <= max) return text;
  const code = text.charCodeAt(max - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? max - 1 : max);
}

export function hasSharedContent(c: SharedContent | null | undefined): c is SharedContent {
  return !!c && (!!c.text || !!c.webUrl || (Array.isArray(c.files) && c.files.length > 0));
}

/** The form's first title and description for the shared content. */
export function sharedFields(c: SharedContent): { title: string; description: string } {
  const text = (c.text ?? '').trim();
  const url = c.webUrl ?? '';
  const pageTitle = c.meta?.title ?? '';
  const title = pageTitle ? pageTitle : text !== '' && text !== url ? text : '';
  return { title: cut(title), description: url };
}

/** The comment added to an existing card: title and description, or the fixed "files" text. */
export function shareComment(title: string, description: string, filesOnly: string): string {
  const parts = [title.trim(), description.trim()].filter((p) => p !== '');
  return parts.length > 0 ? parts.join('\n\n') : filesOnly;
}

interface Choosable {
  id: string;
  read_only?: boolean;
}

/**
 * The project selected once the list arrives: the current one when it is listed and writable,
 * else the first writable one (none when every project is read-only).
 */
export function chooseShareProject(projects: readonly Choosable[], selected: string | null): string | null {
  const current = selected ? projects.find((p) => p.id === selected) : undefined;
  if (current && current.read_only !== true) return current.id;
  return projects.find((p) => p.read_only !== true)?.id ?? null;
}
