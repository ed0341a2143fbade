// The month grid of the date picker: six weeks of seven days, weeks starting on Monday.
import { dueAtNoon } from './due';

export const GRID_CELLS = 42;

export function daysInMonth(year: number, month: number): number {
  return new Date(year, month + 1, 0).getDate();
}

/** 42 cells: null for the blanks, else the day of the month. */
export function monthGrid(year: number, month: number): (number | null)[] {
  const lead = (new Date(year, month, 1).getDay() + 6) % 7;
  const days = daysInMonth(year, month);
  const cells: (number | null)[] = [];
  for (let i = 0; i < lead; i++) cells.push(null);
  for (let d = 1; d <= days; d++) cells.push(d);
  while (cells.length < GRID_CELLS) cells.push(null);
  return cells;
}

export interface MonthRef {
  year: number;
  month: number;
}

export function shiftMonth({ year, month }: MonthRef, delta: 1 | -1): MonthRef {
  const m = month + delta;
  if (m < 0) return { year: year - 1, month: 11 };
  if (m > 11) return { year: year + 1, month: 0 };
  return { year, month: m };
}

export function sameLocalDay(ms: number, year: number, month: number, day: number): boolean {
  const d = new Date(ms);
  return d.getFullYear() === year && d.getMonth() === month && d.getDate() === day;
}

/** The instant a day press stands for: that local day at 12:00. */
export const dayValue = dueAtNoon;
