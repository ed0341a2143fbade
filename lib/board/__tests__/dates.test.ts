import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { monthGrid, shiftMonth, daysInMonth, sameLocalDay, dayValue } from '../calendar';
import { dueAtNoon, formatDueShort, isOverdue } from '../due';

// Fixed zone, set before any date of the tables is built.
const savedTz = process.env.TZ;
process.env.TZ = 'Europe/Paris';
afterAll(() => {
  process.env.TZ = savedTz;
});
afterEach(() => vi.useRealTimers());

describe('monthGrid', () => {
  it.each([
    // year, month (0-based), blanks before the 1st, days
    [2026, 11, 1, 31], // 1 Dec 2026 is a Tuesday
    [2026, 1, 6, 28], // 1 Feb 2026 is a Sunday
    [2024, 1, 3, 29], // leap year: 1 Feb 2024 is a Thursday
    [2000, 1, 1, 29], // divisible by 400: leap
    [1900, 1, 3, 28], // divisible by 100 only: not leap
    [2027, 2, 0, 31], // 1 Mar 2027 is a Monday
    [2026, 9, 3, 31], // October holds a DST change in Paris
  ])('%i-%i: %i blanks, %i days', (y, m, lead, days) => {
    const g = monthGrid(y, m);
    expect(g).toHaveLength(42);
    expect(g.slice(0, lead).every((c) => c === null)).toBe(true);
    expect(g[lead]).toBe(1);
    expect(g[lead + days - 1]).toBe(days);
    expect(g.slice(lead + days).every((c) => c === null)).toBe(true);
    expect(daysInMonth(y, m)).toBe(days);
  });

  it.each([
    [{ year: 2026, month: 0 }, -1, { year: 2025, month: 11 }],
    [{ year: 2026, month: 11 }, 1, { year: 2027, month: 0 }],
    [{ year: 2026, month: 5 }, 1, { year: 2026, month: 6 }],
  ])('shifts %j by %i', (from, d, to) => expect(shiftMonth(from, d as 1 | -1)).toEqual(to));

  it('stands a day for its local noon', () => {
    const v = dayValue(2026, 2, 29); // the day of the spring DST change
    expect(new Date(v).getHours()).toBe(12);
    expect(sameLocalDay(v, 2026, 2, 29)).toBe(true);
  });
});

describe('due badge', () => {
  const due = dueAtNoon(2026, 11, 16);
  it.each([
    ['08:00 on the day', '2026-12-16T08:00:00+01:00', false],
    ['11:59:59 on the day', '2026-12-16T11:59:59+01:00', false],
    ['12:00 exactly', '2026-12-16T12:00:00+01:00', false],
    ['12:00:01 on the day', '2026-12-16T12:00:01+01:00', true],
    ['the next morning', '2026-12-17T07:00:00+01:00', true],
  ])('%s', (_n, now, overdue) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(now));
    expect(isOverdue(due, Date.now())).toBe(overdue);
  });
  it('reads no due date as not overdue', () => expect(isOverdue(null, Date.now())).toBe(false));
  it('writes the day and short month in French', () => {
    expect(formatDueShort(due)).toBe('16 déc.');
    expect(formatDueShort(dueAtNoon(2026, 4, 1))).toBe('1 mai');
  });
});
