// Focus after an action: when the control that had the focus goes (removed, or disabled while its write runs),
// the focus moves to the nearest control of the same place instead of falling to the page. A place is a list
// marked in the view: the same control of its item when the item stays (a toggled row), else the next item,
// the previous one, the list's add control, and last the controls beside the list.
import { FOCUSABLE, isTabbable, tabbables } from './keyboardLayers';

const LIST = 'data-focus-list';
const ITEM = 'data-focus-item';
const ADD = 'data-focus-add';
const NEXT_ONLY = 'data-focus-next-only';

/** Marks a list named `id`, unique in the page. `nextOnly`: a gone item gives way to the one after it only. */
export const focusList = (id: string, options: { nextOnly?: boolean } = {}): object => ({
  dataSet: options.nextOnly ? { focusList: id, focusNextOnly: '' } : { focusList: id },
});
/** Marks an item of the list around it, by a key that outlives a render; `ownList` names it as a list of its own. */
export const focusItem = (key: string, ownList?: string): object => ({
  dataSet: ownList === undefined ? { focusItem: key } : { focusItem: key, focusList: ownList },
});
/** Marks the control that adds to list `id`, or stands for it (a column's tab); it may be anywhere in the page. */
export const focusAdd = (listId: string): object => ({ dataSet: { focusAdd: listId } });

interface Level {
  list: HTMLElement;
  id: string;
  nextOnly: boolean;
  /** The item the control is in and where it stood; null for a control of the list itself. */
  key: string | null;
  index: number;
  /** Which of its item's controls it is. */
  slot: number;
}

/** Where a control stands: the lists around it, innermost first. */
export interface Place {
  control: HTMLElement;
  levels: Level[];
}

const listAbove = (el: Element | null | undefined) => el?.closest<HTMLElement>(`[${LIST}]`) ?? null;
const outOfReach = (el: Element) => !el.isConnected || !!el.closest('[inert], [aria-hidden="true"]');
const range = (from: number, to: number) => {
  const out: number[] = [];
  for (let i = from; from <= to ? i < to : i > to; from <= to ? i++ : i--) out.push(i);
  return out;
};

function itemsOf(list: HTMLElement): HTMLElement[] {
  return Array.from(list.querySelectorAll<HTMLElement>(`[${ITEM}]`)).filter((i) => listAbove(i.parentElement) === list);
}

/** The item's own controls, enabled or not (not those of an item inside it); the item first when it is one. */
function controlsOf(item: HTMLElement): HTMLElement[] {
  return [item, ...Array.from(item.querySelectorAll<HTMLElement>(FOCUSABLE))].filter((c) => c.matches(FOCUSABLE) && c.closest(`[${ITEM}]`) === item);
}

function itemIn(list: HTMLElement, el: HTMLElement): HTMLElement | null {
  for (let it = el.closest<HTMLElement>(`[${ITEM}]`); it && list.contains(it); it = it.parentElement?.closest<HTMLElement>(`[${ITEM}]`) ?? null) {
    if (listAbove(it.parentElement) === list) return it;
  }
  return null;
}

/** Where `control` stands now, or null outside every list. */
export function placeOf(control: HTMLElement): Place | null {
  const levels: Level[] = [];
  for (let list = listAbove(control); list; list = listAbove(list.parentElement)) {
    const item = itemIn(list, control);
    levels.push({
      list,
      id: list.getAttribute(LIST) ?? '',
      nextOnly: list.hasAttribute(NEXT_ONLY),
      key: item?.getAttribute(ITEM) ?? null,
      index: item ? itemsOf(list).indexOf(item) : -1,
      slot: item ? Math.max(0, controlsOf(item).indexOf(control)) : -1,
    });
  }
  return levels.length ? { control, levels } : null;
}

/** The item's control in that slot, else its first one the keyboard reaches. */
function controlIn(item: HTMLElement, slot: number): HTMLElement | null {
  const controls = controlsOf(item);
  return [controls[slot], ...controls].find((c) => !!c && isTabbable(c)) ?? null;
}

const nameOf = (el: HTMLElement) => el.getAttribute('aria-label') ?? el.textContent?.trim() ?? '';
/** The same control drawn anew: same kind, same name. */
const sameControl = (a: HTMLElement, b: HTMLElement) =>
  a === b || (a.tagName === b.tagName && a.getAttribute('role') === b.getAttribute('role') && a.getAttribute('data-testid') === b.getAttribute('data-testid') && nameOf(a) === nameOf(b));

function addOf(id: string, gone: HTMLElement): HTMLElement | null {
  return Array.from(document.querySelectorAll<HTMLElement>(`[${ADD}]`)).find((el) => el.getAttribute(ADD) === id && el !== gone && isTabbable(el)) ?? null;
}

/** The first control after the list on its surface, else the last one before it. */
function besideOf(list: HTMLElement): HTMLElement | null {
  const all = tabbables(list.closest<HTMLElement>('[aria-modal="true"]') ?? document.body).filter((el) => !list.contains(el));
  const after = all.find((el) => list.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
  return after ?? all.reverse().find((el) => list.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING) ?? null;
}

/**
 * Where the focus goes once the control of `place` has gone: in its item when that stays (the control drawn
 * anew, else the item's first), else the next item's control in the same slot, the previous one's, the list's
 * add control, the controls beside the list; then the same in the lists around. Null when they have all gone.
 */
export function placeAfter(place: Place): HTMLElement | null {
  for (const level of place.levels) {
    const { list } = level;
    if (outOfReach(list)) continue;
    if (level.key !== null) {
      const items = itemsOf(list);
      const at = items.findIndex((i) => i.getAttribute(ITEM) === level.key);
      if (at >= 0) {
        const kept = controlsOf(items[at]).find((c) => isTabbable(c) && sameControl(c, place.control)) ?? controlIn(items[at], -1);
        if (kept) return kept;
      }
      const next = at >= 0 ? at + 1 : Math.min(level.index, items.length);
      const order = [...range(next, items.length), ...(level.nextOnly ? [] : range(next - (at >= 0 ? 2 : 1), -1))];
      for (const i of order) {
        const found = controlIn(items[i], level.slot);
        if (found) return found;
      }
    }
    const add = addOf(level.id, place.control);
    if (add) return add;
    if (level.key !== null) {
      const beside = besideOf(list);
      if (beside) return beside;
    }
  }
  return null;
}

let watched: Place | null = null;
/** A control disabled while its write runs: the focus waits on its item, then goes back to it or on. */
let parked: { place: Place; item: HTMLElement; ownTabIndex: boolean } | null = null;
let installed = false;

function unpark(): void {
  const p = parked;
  if (!p) return;
  const { place, item } = p;
  const active = document.activeElement;
  const waiting = active === item || !active || active === document.body;
  const { control } = place;
  if (waiting && control.isConnected && !isTabbable(control)) return;
  parked = null;
  if (p.ownTabIndex) item.removeAttribute('tabindex');
  if (!waiting) return;
  const to = control.isConnected ? control : item.isConnected ? controlIn(item, -1) : placeAfter(place);
  to?.focus();
}

/** The focus fell from the watched control: when that control has gone, to the next one of its place. */
function fell(): void {
  const place = watched;
  if (!place) return;
  const active = document.activeElement;
  if (active && active !== document.body) return;
  watched = null;
  const { control } = place;
  if (!control.isConnected) {
    placeAfter(place)?.focus();
    return;
  }
  // Still there and usable: the user pressed outside, and the focus stays where the page put it.
  if (isTabbable(control)) return;
  const level = place.levels[0];
  const item = level.key === null ? null : itemsOf(level.list).find((i) => i.getAttribute(ITEM) === level.key);
  if (!item) {
    placeAfter(place)?.focus();
    return;
  }
  const ownTabIndex = !item.hasAttribute('tabindex');
  if (ownTabIndex) item.setAttribute('tabindex', '-1');
  parked = { place, item, ownTabIndex };
  item.focus();
}

/** Watches every focused control of a list, for the page's whole life. */
export function installActionFocus(): void {
  if (installed || typeof document === 'undefined' || !document.body) return;
  installed = true;
  document.addEventListener(
    'focusin',
    (e) => {
      if (parked && e.target === parked.item) return;
      watched = e.target instanceof HTMLElement && listAbove(e.target) ? placeOf(e.target) : null;
    },
    true,
  );
  // Read again as the user acts: the list may have changed since the focus came.
  const acting = (e: Event) => {
    if (watched && e.target instanceof Node && watched.control.contains(e.target)) watched = placeOf(watched.control) ?? watched;
  };
  document.addEventListener('keydown', acting, true);
  document.addEventListener('pointerdown', acting, true);
  document.addEventListener(
    'focusout',
    (e) => {
      if (watched && e.target === watched.control && !(e as FocusEvent).relatedTarget) queueMicrotask(fell);
    },
    true,
  );
  if (typeof MutationObserver === 'function') {
    new MutationObserver(() => {
      unpark();
      if (watched && !watched.control.isConnected) fell();
    }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'aria-disabled'] });
  }
}
