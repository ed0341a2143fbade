// The calendar's month: a grid of four to six weeks from Monday, the cards grouped by local day,
// and the list view's day groups.
import { daysInMonth } from '../board/calendar';
import type { Card } from '../records';

const two = (n: number) => String(n).padStart(2, '0');

/** The local calendar date of an instant as "YYYY-MM-DD"; such keys order as dates when compared as text. */
export function dayKey(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** The key of a day of the shown month (month 0 to 11). */
export function cellKey(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${two(month + 1)}-${two(day)}`;
}

/** Rows of seven cells, null for the blanks: only as many weeks as the month needs. */
export function monthRows(year: number, month: number): (number | null)[][] {
  const lead = (new Date(year, month, 1).getDay() + 6) % 7;
  const cells: (number | null)[] = [];
  for (let i = 0; i < lead; i++) cells.push(null);
  for (let d = 1; d <= daysInMonth(year, month); d++) cells.push(d);
  while (cells.length % 7 !== 0) cells.push(null);
  const rows: (number | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) rows.push(cells.slice(i, i + 7));
  return rows;
}

/** A card counts as dated when its due date is set and not 0. */
export function isDated(card: Pick<Card, 'due_date'>): card is Pick<Card, 'due_date'> & { due_date: number } {
  return typeof card.due_date === 'number' && card.due_date !== 0;
}

/** The dated cards by day key, each day's cards in list order. */
export function cardsByDay<C extends Pick<Card, 'due_date'>>(cards: readonly C[]): Map<string, C[]> {
  const out = new Map<string, C[]>();
  for (const c of cards) {
    if (!isDated(c)) continue;
    const k = dayKey(c.due_date);
    const list = out.get(k);
    if (list) list.push(c);
    else out.set(k, [c]);
  }
  return out;
}

export interface DayGroup<C> {
  key: string;
  date: number;
  cards: C[];
  overdue: boolean;
  today: boolean;
}

/** The list view: the month's dated cards, earliest first, grouped by day. */
export function monthGroups<C extends Pick<Card, 'due_date'>>(cards: readonly C[], year: number, month: number, todayKey: string): DayGroup<C>[] {
  const inMonth = cards
    .filter(isDated)
    .filter((c) => {
      const d = new Date(c.due_date as number);
      return d.getFullYear() === year && d.getMonth() === month;
    })
    .sort((a, b) => (a.due_date as number) - (b.due_date as number));
  const groups: DayGroup<C>[] = [];
  for (const c of inMonth) {
    const k = dayKey(c.due_date as number);
    const last = groups[groups.length - 1];
    if (last && last.key === k) last.cards.push(c);
    else groups.push({ key: k, date: c.due_date as number, cards: [c], overdue: k < todayKey, today: k === todayKey });
  }
  return groups;
}

/** Every word with its first letter upper-cased. */
export function capitaliseWords(text: string): string {
  return text.replace(/(^|\s)(\S)/gu, (_, space: string, ch: string) => space + ch.toLocaleUpperCase('fr-FR'));
}

/** A list group's title, in French whatever the interface language: "Vendredi 7 Mars". */
export function groupTitle(ms: number): string {
  return capitaliseWords(new Date(ms).toLocaleDateString('fr-FR', { weekday: 'long', day: 'numeric', month: 'long' }));
}

/** How many chips a day cell shows before its "+N". */
export const CHIPS_PER_DAY = 3;
