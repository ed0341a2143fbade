// Rules of the notification centre that need no screen: relative times, the swipe to archive (by
// mouse drag and by a trackpad's horizontal wheel), and the list changes after each action.
import { notificationHeading, type Notification, type Translate } from './records';

// ---- relative time ---------------------------------------------------------------------------

export interface RelativeTime {
  key: 'notifications.justNow' | 'notifications.minutesAgo' | 'notifications.hoursAgo' | 'notifications.daysAgo';
  count?: number;
}

/** Whole minutes, hours or days since the time; the future counts as just now. */
export function relativeTime(createdAt: number, now: number): RelativeTime {
  const m = Math.floor((now - createdAt) / 60000);
  if (!(m >= 1)) return { key: 'notifications.justNow' };
  if (m < 60) return { key: 'notifications.minutesAgo', count: m };
  const h = Math.floor(m / 60);
  if (h < 24) return { key: 'notifications.hoursAgo', count: h };
  return { key: 'notifications.daysAgo', count: Math.floor(h / 24) };
}

export function formatRelativeTime(createdAt: number, t: Translate, now = Date.now()): string {
  const r = relativeTime(createdAt, now);
  return r.count === undefined ? t(r.key) : t(r.key, { count: r.count });
}

/** "card_moved" shows as "Card Moved". */
export function typeLabel(type: string): string {
  return String(type ?? '')
    .split('_')
    .map((w) => (w ? w.charAt(0).toUpperCase() + w.slice(1) : w))
    .join(' ');
}

export function headingOf(n: Notification, t: Translate): string {
  return notificationHeading(n) ?? t('notifications.fallback');
}

// ---- swipe to archive ------------------------------------------------------------------------

export const SWIPE_DAMPING = 0.55;
export const SWIPE_SOFT_LIMIT = 150;
export const SWIPE_ARCHIVE_THRESHOLD = 110;
/** A faster release archives from this damped offset on. */
export const SWIPE_FLING_OFFSET = 66;
/** px per ms, horizontal. */
export const SWIPE_FLING_SPEED = 0.9;
const SOFT_RANGE = 28;

/** Whether a move claims the gesture for the row: clearly rightwards and mostly sideways. */
export function claimsSwipe(dx: number, dy: number): boolean {
  return dx > 8 && Math.abs(dx) > 2 * Math.abs(dy);
}

/** The row's shown offset for a finger distance: damped, softly limited short of 178, never left of 0. */
export function shownOffset(dx: number): number {
  const o = dx * SWIPE_DAMPING;
  if (o <= 0) return 0;
  if (o <= SWIPE_SOFT_LIMIT) return o;
  const over = o - SWIPE_SOFT_LIMIT;
  return SWIPE_SOFT_LIMIT + over / (1 + over / SOFT_RANGE);
}

/** Whether a release archives: far enough, or half as far and fast. */
export function releaseArchives(dx: number, vx: number): boolean {
  if (!(dx > 0)) return false;
  const o = dx * SWIPE_DAMPING;
  return o >= SWIPE_ARCHIVE_THRESHOLD || (o >= SWIPE_FLING_OFFSET && vx > SWIPE_FLING_SPEED);
}

/** Piecewise linear through the points, held constant outside them. */
export function interpolate(x: number, input: readonly number[], output: readonly number[]): number {
  if (x <= input[0]) return output[0];
  for (let i = 1; i < input.length; i++) {
    if (x <= input[i]) {
      const f = (x - input[i - 1]) / (input[i] - input[i - 1]);
      return output[i - 1] + f * (output[i] - output[i - 1]);
    }
  }
  return output[output.length - 1];
}

export const UNDERLAY_OPACITY = { input: [0, 20, 110], output: [0, 0.4, 1] } as const;
export const GLYPH_SCALE = { input: [0, 25, 110], output: [0.5, 0.9, 1.2] } as const;

export const underlayOpacity = (offset: number) => interpolate(offset, UNDERLAY_OPACITY.input, UNDERLAY_OPACITY.output);
export const glyphScale = (offset: number) => interpolate(offset, GLYPH_SCALE.input, GLYPH_SCALE.output);

/** The speed over the samples of the last `windowMs`, in px per ms (0 with fewer than two). */
export function recentSpeed(samples: readonly { x: number; t: number }[], windowMs = 100): number {
  if (samples.length < 2) return 0;
  const last = samples[samples.length - 1];
  let first = samples[samples.length - 2];
  for (let i = samples.length - 2; i >= 0; i--) {
    if (last.t - samples[i].t > windowMs) break;
    first = samples[i];
  }
  const dt = last.t - first.t;
  return dt > 0 ? (last.x - first.x) / dt : 0;
}

// A trackpad's two-finger swipe reaches the page as wheel events with a horizontal delta. Moving the
// fingers to the right scrolls content leftwards (negative deltaX), so the finger distance is the
// negated sum. The swipe ends when the wheel rests.

/** The wheel is at rest after this long without an event (ms). */
export const WHEEL_REST_MS = 120;

export interface WheelSwipe {
  /** Finger distance so far, rightwards positive. */
  dx: number;
  dy: number;
  claimed: boolean;
  /** The gesture went to the list (mostly vertical): ignored until the wheel rests. */
  refused: boolean;
  samples: { x: number; t: number }[];
}

export const WHEEL_IDLE: WheelSwipe = { dx: 0, dy: 0, claimed: false, refused: false, samples: [] };

/** One wheel event; pixel deltas (lines are taken as 16 px). */
export function wheelStep(s: WheelSwipe, deltaX: number, deltaY: number, t: number): WheelSwipe {
  if (s.refused) return s;
  const dx = s.dx - deltaX;
  const dy = s.dy + deltaY;
  const samples = [...s.samples.slice(-15), { x: dx, t }];
  if (s.claimed) return { ...s, dx, dy, samples };
  if (claimsSwipe(dx, dy)) return { dx, dy, claimed: true, refused: false, samples };
  // Not yet decided: a move that is already mostly vertical, or leftwards, goes to the list.
  const refused = Math.abs(dy) > 8 && Math.abs(dy) * 2 >= Math.abs(dx) ? true : dx < -8;
  return { dx, dy, claimed: false, refused, samples };
}

/** What the rest of the wheel decides: archive or not, with the speed of the last movement. */
export function wheelRelease(s: WheelSwipe): { archive: boolean; vx: number } {
  if (!s.claimed) return { archive: false, vx: 0 };
  const vx = recentSpeed(s.samples);
  return { archive: releaseArchives(s.dx, vx), vx };
}

// ---- list changes ----------------------------------------------------------------------------

export interface NotificationLists {
  active: Notification[];
  archived: Notification[];
}

export const unreadIn = (list: readonly Notification[]) => list.filter((n) => !n.is_read).length;

export function markedRead(lists: NotificationLists, id: string): NotificationLists {
  return { ...lists, active: lists.active.map((n) => (n.id === id ? { ...n, is_read: 1 } : n)) };
}

export function allMarkedRead(lists: NotificationLists): NotificationLists {
  return { ...lists, active: lists.active.map((n) => ({ ...n, is_read: 1 })) };
}

/** After one archive: gone from the active list, a read copy in front of the archive. */
export function archivedOne(lists: NotificationLists, id: string): NotificationLists {
  const found = lists.active.find((n) => n.id === id);
  return {
    active: lists.active.filter((n) => n.id !== id),
    archived: found ? [{ ...found, is_read: 1 }, ...lists.archived] : lists.archived,
  };
}

export function archivedAll(lists: NotificationLists): NotificationLists {
  return { active: [], archived: [...lists.active.map((n) => ({ ...n, is_read: 1 })), ...lists.archived] };
}

/** Where a card made from a notification goes: its project, else the current one. */
export function cardTargetProject(n: Notification, currentProjectId: string | null | undefined): string | null {
  return n.project_id || currentProjectId || null;
}
