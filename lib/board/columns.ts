// Pages of the board: which columns get a page, in which order, and which page opens first.
import { Card, Column, firstColumnOfType } from '../records';
import { CardFilter, filterActive, passesFilter } from './filter';

/** Pages run in this order; custom columns follow in server order. */
export const PAGE_ORDER = ['gtd_inbox', 'gtd_someday', 'gtd_next', 'gtd_urgent', 'gtd_waiting', 'gtd_done'] as const;
/** The first page is looked for in this order. */
export const FIRST_PAGE_PRIORITY = ['gtd_inbox', 'gtd_urgent', 'gtd_next', 'gtd_someday', 'gtd_waiting', 'gtd_done'] as const;

export const COLUMN_ICONS: Record<string, string> = {
  gtd_inbox: 'inbox',
  gtd_someday: 'clock',
  gtd_next: 'zap',
  gtd_urgent: 'alert-circle',
  gtd_waiting: 'pause-circle',
  gtd_done: 'check-circle',
  custom: 'layers',
};

export function columnIcon(type: string): string {
  return COLUMN_ICONS[type] ?? 'layers';
}

export const RENAME_HINT_KEYS: Record<string, string> = {
  gtd_inbox: 'tasks.renameHint_inbox',
  gtd_someday: 'tasks.renameHint_someday',
  gtd_next: 'tasks.renameHint_next',
  gtd_urgent: 'tasks.renameHint_urgent',
  gtd_waiting: 'tasks.renameHint_waiting',
  gtd_done: 'tasks.renameHint_done',
};

/** Width of one tab of the strip. */
export const TAB_WIDTH = 100;

/** The round add button: its size and its distance from the board's right and bottom edges. */
export const ADD_BUTTON_SIZE = 52;
export const ADD_BUTTON_MARGIN = 20;
/** Room under a page's last tile, so that the add button never covers it once scrolled to the end. */
export const ADD_BUTTON_CLEARANCE = ADD_BUTTON_MARGIN + ADD_BUTTON_SIZE + 16;

export interface BoardColumn extends Column {
  cards: Card[];
}

export interface Page {
  column: BoardColumn;
  cards: Card[];
}

/** The shown columns in page order, each with its cards passed through the filter. */
export function buildPages(columns: readonly BoardColumn[], filter?: CardFilter): Page[] {
  const shown: BoardColumn[] = [];
  for (const type of PAGE_ORDER) {
    const c = firstColumnOfType(columns, type);
    if (c) shown.push(c);
  }
  for (const c of columns) if (c.type === 'custom') shown.push(c);
  const active = !!filter && filterActive(filter);
  return shown.map((column) => ({
    column,
    cards: active ? column.cards.filter((card) => passesFilter(card, filter!)) : column.cards,
  }));
}

/**
 * The page to jump to once a project's columns are held, or null to stay where the board is
 * (the inbox has cards, or no page has any).
 */
export function firstPageJump(pages: readonly Page[]): number | null {
  for (const type of FIRST_PAGE_PRIORITY) {
    const idx = pages.findIndex((p) => p.column.type === type);
    if (idx >= 0 && pages[idx].cards.length > 0) return type === 'gtd_inbox' ? null : idx;
  }
  return null;
}

/** Horizontal offset of the tab strip that brings tab i into view. */
export function tabStripOffset(i: number, windowWidth: number): number {
  return Math.max(0, i * TAB_WIDTH - windowWidth / 2 + 50);
}

/** The page index a horizontal scroll came to rest on. */
export function pageAtOffset(offsetX: number, windowWidth: number): number {
  return windowWidth > 0 ? Math.round(offsetX / windowWidth) : 0;
}

/** A card of that id in any held column, shown or not, unfiltered. */
export function findCard(columns: readonly BoardColumn[], cardId: string): Card | undefined {
  for (const c of columns) {
    const card = c.cards.find((k) => k.id === cardId);
    if (card) return card;
  }
  return undefined;
}

export function mergeCard(columns: readonly BoardColumn[], partial: Partial<Card> & { id: string }): BoardColumn[] {
  return columns.map((c) =>
    c.cards.some((k) => k.id === partial.id)
      ? { ...c, cards: c.cards.map((k) => (k.id === partial.id ? { ...k, ...partial, column_id: k.column_id } : k)) }
      : c,
  );
}

export function removeCard(columns: readonly BoardColumn[], cardId: string): BoardColumn[] {
  return columns.map((c) => (c.cards.some((k) => k.id === cardId) ? { ...c, cards: c.cards.filter((k) => k.id !== cardId) } : c));
}

/** Columns a card may move to: every column but its own and any archive. */
export function moveTargets<C extends Column>(columns: readonly C[], currentColumnId: string): C[] {
  return columns.filter((c) => c.id !== currentColumnId && c.type !== 'gtd_trash');
}
