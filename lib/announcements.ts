// Announcements from the public web host: fetched, checked and cleaned, then shown once each per device.
import AsyncStorage from '@react-native-async-storage/async-storage';
import { PUBLIC_WEB } from './settings';
import type { Announcement, AnnouncementType } from './types';

export const ANNOUNCEMENTS_URL = `${PUBLIC_WEB}/announcements.json`;
export const SEEN_KEY = 'announcements-seen';
export const INITIALISED_KEY = 'announcements-initialised';

export const FETCH_LIMIT_MS = 5000;
export const MAX_FEED_BYTES = 204800;
export const MAX_FEED_CHARS = 204800;
export const MAX_ENTRIES = 20;
export const MAX_SEEN = 200;

/** Fixed labels of the sheet, the same in every interface language. */
export const LABEL_LEARN_MORE = 'En savoir plus';
export const LABEL_OK = 'OK';
export const LABEL_LATER = 'Plus tard';
export const LABEL_CLOSE = 'Fermer';

export const FIELD_LIMITS = {
  id: 100,
  title: 200,
  body: 1000,
  date: 40,
  icon: 8,
  cta_label: 50,
  cta_url: 500,
} as const;

export const INVISIBLE_RANGES: ReadonlyArray<readonly [number, number]> = [
  [0x0000, 0x001f],
  [0x007f, 0x009f],
  [0x00ad, 0x00ad],
  [0x034f, 0x034f],
  [0x061c, 0x061c],
  [0x180b, 0x180f],
  [0x200b, 0x200f],
  [0x2028, 0x202e],
  [0x2060, 0x206f],
  [0x3164, 0x3164],
  [0xfe00, 0xfe0d],
  [0xfeff, 0xfeff],
  [0xffa0, 0xffa0],
  [0xfff9, 0xfffb],
  [0xe0000, 0xe007f],
  [0xe0100, 0xe01ef],
];

const TYPES: readonly AnnouncementType[] = ['info', 'warning', 'update'];
const LF = 0x0a;
const TEXT_SELECTOR = 0xfe0e;
const EMOJI_SELECTOR = 0xfe0f;

function invisible(cp: number): boolean {
  for (const [lo, hi] of INVISIBLE_RANGES) if (cp >= lo && cp <= hi) return true;
  return false;
}

/**
 * Drops invisible characters. A presentation selector stays only right after a kept visible character.
 * With `keepLineFeeds`, line feeds survive (the body's paragraphs).
 */
export function stripInvisible(text: string, keepLineFeeds = false): string {
  let out = '';
  let last: number | null = null;
  // for…of walks code points; an unpaired surrogate comes through as itself and is kept.
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (cp === LF && keepLineFeeds) {
      out += ch;
      last = cp;
      continue;
    }
    if (invisible(cp)) continue;
    if (cp === TEXT_SELECTOR || cp === EMOJI_SELECTOR) {
      if (last === null || last === TEXT_SELECTOR || last === EMOJI_SELECTOR || last === LF) continue;
    }
    out += ch;
    last = cp;
  }
  return out;
}

/** The first `max` UTF-16 units, one fewer when the cut would fall inside a surrogate pair. */
export function cutUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max;
  const before = text.charCodeAt(end - 1);
  const after = text.charCodeAt(end);
  if (before >= 0xd800 && before <= 0xdbff && after >= 0xdc00 && after <= 0xdfff) end -= 1;
  return text.slice(0, end);
}

type Field = keyof typeof FIELD_LIMITS;

/** One text field cleaned: paragraphs kept in the body, line breaks and tabs as one space elsewhere. */
export function cleanField(field: Field, raw: string): string {
  const noCr = raw.replace(/\r/g, '');
  const text = field === 'body' ? stripInvisible(noCr, true) : stripInvisible(noCr.replace(/[\t\n]+/g, ' '));
  return cutUnits(text.trim(), FIELD_LIMITS[field]);
}

function isHttpUrl(text: string): boolean {
  try {
    const u = new URL(text);
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}

/** The cleaned record, or null when the entry is dropped. */
export function normalizeAnnouncement(entry: unknown): Announcement | null {
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) return null;
  const e = entry as Record<string, unknown>;
  if (typeof e.id !== 'string' || typeof e.title !== 'string' || typeof e.body !== 'string') return null;
  const id = cleanField('id', e.id);
  const title = cleanField('title', e.title);
  const body = cleanField('body', e.body);
  if (!id || !title || !body) return null;
  const out: Announcement = { id, title, body };
  if (typeof e.type === 'string' && (TYPES as readonly string[]).includes(e.type)) out.type = e.type as AnnouncementType;
  for (const f of ['date', 'icon', 'cta_label'] as const) {
    const raw = e[f];
    if (typeof raw === 'string') {
      const v = cleanField(f, raw);
      if (v) out[f] = v;
    }
  }
  if (typeof e.cta_url === 'string') {
    const v = cleanField('cta_url', e.cta_url);
    if (v && isHttpUrl(v)) out.cta_url = v;
  }
  return out;
}

/** The list of the feed, in feed order; empty on any failure. Never rejects. */
export async function fetchAnnouncements(url: string = ANNOUNCEMENTS_URL): Promise<Announcement[]> {
  const controller = new AbortController();
  // The limit covers reading and parsing the body, not only the head.
  const timer = setTimeout(() => controller.abort(), FETCH_LIMIT_MS);
  try {
    const res = await fetch(url, { headers: { Accept: 'application/json' }, signal: controller.signal });
    if (res.status < 200 || res.status > 299) return [];
    const type = res.headers.get('content-type');
    if (!type || !type.toLowerCase().includes('json')) return [];
    const declared = res.headers.get('content-length');
    if (declared !== null) {
      const n = Number(declared);
      if (Number.isFinite(n) && n > MAX_FEED_BYTES) return [];
    }
    const text = await res.text();
    if (text.length > MAX_FEED_CHARS) return [];
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      return [];
    }
    const list = Array.isArray(parsed)
      ? parsed
      : parsed && typeof parsed === 'object' && Array.isArray((parsed as { announcements?: unknown }).announcements)
        ? ((parsed as { announcements: unknown[] }).announcements)
        : null;
    if (!list) return [];
    const out: Announcement[] = [];
    for (const entry of list.slice(0, MAX_ENTRIES)) {
      const a = normalizeAnnouncement(entry);
      if (a) out.push(a);
    }
    return out;
  } catch {
    return [];
  } finally {
    clearTimeout(timer);
  }
}

/** The seen ids in stored order; anything unreadable is the empty list. */
export function parseSeen(text: string | null | undefined): string[] {
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return [...new Set(parsed.filter((x): x is string => typeof x === 'string'))];
  } catch {
    return [];
  }
}

async function readSeen(): Promise<string[]> {
  try {
    return parseSeen(await AsyncStorage.getItem(SEEN_KEY));
  } catch {
    return [];
  }
}

/** Adds the id to the seen list, keeping the 200 most recent. Never rejects. */
export async function markAnnouncementSeen(id: string): Promise<void> {
  try {
    // A failed read skips the write, so that a passing storage fault cannot wipe the list.
    const seen = parseSeen(await AsyncStorage.getItem(SEEN_KEY));
    if (!seen.includes(id)) seen.push(id);
    await AsyncStorage.setItem(SEEN_KEY, JSON.stringify(seen.slice(-MAX_SEEN)));
  } catch {
    // Seen again at the next start, at worst.
  }
}

/** The announcement to show at this start, or null. Never rejects. */
export async function nextUnseenAnnouncement(url: string = ANNOUNCEMENTS_URL): Promise<Announcement | null> {
  const list = await fetchAnnouncements(url);
  if (list.length === 0) return null;
  let initialised: string | null;
  try {
    initialised = await AsyncStorage.getItem(INITIALISED_KEY);
  } catch {
    return null;
  }
  if (!initialised) {
    // A new device takes the feed as already read: only later announcements are shown.
    for (const a of list) await markAnnouncementSeen(a.id);
    try {
      await AsyncStorage.setItem(INITIALISED_KEY, '1');
    } catch {
      // The marking runs again at the next start.
    }
    return null;
  }
  const seen = new Set(await readSeen());
  return list.find((a) => !seen.has(a.id)) ?? null;
}

/** The main button's label. */
export function mainButtonLabel(a: Announcement): string {
  return a.cta_label ?? (a.cta_url ? LABEL_LEARN_MORE : LABEL_OK);
}
