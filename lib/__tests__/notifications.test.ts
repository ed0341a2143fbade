import { describe, expect, it } from 'vitest';
import {
  WHEEL_IDLE,
  archivedAll,
  archivedOne,
  claimsSwipe,
  formatRelativeTime,
  glyphScale,
  relativeTime,
  releaseArchives,
  shownOffset,
  typeLabel,
  underlayOpacity,
  wheelRelease,
  wheelStep,
  type WheelSwipe,
} from '../notifications';
import type { Notification } from '../records';

const NOW = 1_800_000_000_000;

describe('relative time', () => {
  it.each([
    ['59,999 ms ago', 59_999, 'notifications.justNow', undefined],
    ['a minute', 60_000, 'notifications.minutesAgo', 1],
    ['59 min 59 s', 3_599_999, 'notifications.minutesAgo', 59],
    ['an hour', 3_600_000, 'notifications.hoursAgo', 1],
    ['23 h 59', 86_399_999, 'notifications.hoursAgo', 23],
    ['a day', 86_400_000, 'notifications.daysAgo', 1],
    ['ten days', 864_000_000, 'notifications.daysAgo', 10],
    ['in the future', -5 * 3_600_000, 'notifications.justNow', undefined],
    ['now', 0, 'notifications.justNow', undefined],
  ])('%s', (_, age, key, count) => {
    expect(relativeTime(NOW - age, NOW)).toEqual(count === undefined ? { key } : { key, count });
  });

  it('fills the count into the translation', () => {
    const t = (k: string, o?: Record<string, unknown>) => `${k}:${o?.count ?? ''}`;
    expect(formatRelativeTime(NOW - 2 * 3_600_000, t, NOW)).toBe('notifications.hoursAgo:2');
    expect(formatRelativeTime(NOW + 1, t, NOW)).toBe('notifications.justNow:');
  });

  it.each([
    ['card_moved', 'Card Moved'],
    ['inbox_message', 'Inbox Message'],
    ['custom', 'Custom'],
  ])('type %s shows as %s', (type, shown) => expect(typeLabel(type)).toBe(shown));
});

describe('swipe decision', () => {
  it.each([
    // dx, dy, claims
    [9, 0, true],
    [8, 0, false],
    [30, 14, true],
    [30, 15, false],
    [30, -14, true],
    [-40, 0, false],
  ])('a move of %i, %i claims: %s', (dx, dy, want) => expect(claimsSwipe(dx, dy)).toBe(want));

  it.each([
    // finger dx, release speed (px/ms), archives
    [199, 0.1, false],
    [200, 0, true],
    [120, 0.95, true],
    [120, 0.9, false],
    [120, 0.5, false],
    [119, 5, false],
    [-300, 5, false],
    [0, 5, false],
  ])('release at %i px and %f px/ms archives: %s', (dx, vx, want) => expect(releaseArchives(dx, vx)).toBe(want));

  it.each([
    [-100, 0],
    [0, 0],
    [100, 55],
    [272.7, 150], // right at the soft limit
    [1000, 176.5],
    [1e9, 178],
  ])('a drag of %f px shows the row at about %f px', (dx, shown) => {
    expect(shownOffset(dx)).toBeCloseTo(shown, 0);
    expect(shownOffset(dx)).toBeLessThan(178);
  });

  it.each([
    [-10, 0, 0.5],
    [0, 0, 0.5],
    [10, 0.2, 0.66],
    [20, 0.4, 0.82],
    [25, 0.4 + (5 / 90) * 0.6, 0.9],
    [110, 1, 1.2],
    [170, 1, 1.2],
  ])('at offset %f the layer has opacity %f and the glyph scale %f', (o, opacity, scale) => {
    expect(underlayOpacity(o)).toBeCloseTo(opacity, 5);
    expect(glyphScale(o)).toBeCloseTo(scale, 5);
  });
});

describe('trackpad swipe (horizontal wheel)', () => {
  // Events as [deltaX, deltaY, time]; fingers moving right give negative deltaX.
  const play = (events: [number, number, number][]): WheelSwipe =>
    events.reduce((s, [x, y, t]) => wheelStep(s, x, y, t), WHEEL_IDLE);
  const steady = (total: number, steps: number, msEach: number): [number, number, number][] =>
    Array.from({ length: steps }, (_, i) => [-total / steps, 0, i * msEach]);

  it.each([
    ['a slow 250 px swipe', steady(250, 25, 40), true, true],
    ['a slow 150 px swipe', steady(150, 15, 40), true, false],
    ['a fast 150 px swipe', steady(150, 10, 10), true, true],
    ['a leftward swipe', steady(-250, 25, 40), false, false],
    ['a vertical scroll', Array.from({ length: 20 }, (_, i) => [-1, 20, i * 16] as [number, number, number]), false, false],
  ])('%s', (_, events, claimed, archives) => {
    const s = play(events);
    expect(s.claimed).toBe(claimed);
    expect(wheelRelease(s).archive).toBe(archives);
  });

  it('a scroll that starts vertical stays with the list even when it drifts sideways', () => {
    const s = play([[0, 30, 0], ...steady(300, 10, 16).map(([x, , t]) => [x, 0, t + 16] as [number, number, number])]);
    expect(s.refused).toBe(true);
    expect(s.claimed).toBe(false);
  });

  it('takes the speed from the last movement, not from the whole gesture', () => {
    // 100 px slowly, then 30 px in 20 ms: fast at the end.
    const s = play([...steady(100, 10, 100), [-15, 0, 1010], [-15, 0, 1020]]);
    const r = wheelRelease(s);
    expect(r.vx).toBeGreaterThan(0.9);
    expect(r.archive).toBe(true);
  });
});

describe('list changes', () => {
  const n = (id: string, is_read = 0): Notification => ({ id, type: 'card_moved', is_read, created_at: 0 });
  it('archiving one puts a read copy in front of the archive', () => {
    const lists = { active: [n('a'), n('b')], archived: [n('z', 1)] };
    expect(archivedOne(lists, 'b')).toEqual({ active: [n('a')], archived: [n('b', 1), n('z', 1)] });
    // One that is not listed leaves the archive alone.
    expect(archivedOne(lists, 'q')).toEqual(lists);
  });
  it('archiving all keeps the order, read, before the former archive', () => {
    expect(archivedAll({ active: [n('a'), n('b', 1)], archived: [n('z', 1)] })).toEqual({
      active: [],
      archived: [n('a', 1), n('b', 1), n('z', 1)],
    });
  });
});
