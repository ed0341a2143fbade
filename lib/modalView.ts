// Focus around a modal, one rule for every sheet and dialog: in on opening, back to its opener on closing,
// and meanwhile the rest of the page inert and hidden from assistive technology.
import { useEffect, useRef } from 'react';
import { placeAfter, placeOf, type Place } from './actionFocus';
import { tabbables, useKeyboardLayer } from './keyboardLayers';
import { hideOutside } from './outOfReach';

interface Opening {
  /** What had the focus as the modal opened (null: nothing), and its ancestors then, nearest first. */
  opener: HTMLElement | null;
  path: HTMLElement[];
  /** Where the opener stood in its list, for the control that takes its place when it goes. */
  place: Place | null;
  /** The open modal the opener was in: when the opener went with it, focus goes where that one's would. */
  within: Opening | null;
  /** What the modal keeps out of the hiding (backdrop and dialog); set once it is drawn. */
  layer: HTMLElement | null;
}

/** The modals open now, in the order they opened. */
const openings: Opening[] = [];
/** Layers made inert as they closed (one fades out first): a reopening gives them back. */
const closedLayers = new WeakSet<Element>();

function openingNow(): Opening {
  const active = document.activeElement;
  const opener = active instanceof HTMLElement && active !== document.body ? active : null;
  const path: HTMLElement[] = [];
  for (let el = opener?.parentElement ?? null; el && el !== document.body; el = el.parentElement) path.push(el);
  const within = opener ? ([...openings].reverse().find((o) => o.layer?.contains(opener)) ?? null) : null;
  return { opener, path, place: opener ? placeOf(opener) : null, within, layer: null };
}

/** The element the app is drawn into; a modal drawn anywhere else is in a portal of its own. */
const APP_ROOT_ID = 'root';

/**
 * What the modal keeps out of the hiding. A modal in a portal of its own: the whole portal (its backdrop, and
 * the framework's focus trap, which must not take the focus back as it fades out). A modal inside the app: its
 * outermost modal element, never as far as a modal open beneath it.
 */
function modalLayer(dialog: HTMLElement): HTMLElement {
  let top = dialog;
  while (top.parentElement && top.parentElement !== document.body) top = top.parentElement;
  if (top.parentElement === document.body && top.id !== APP_ROOT_ID) return top;
  const beneath = openings.map((o) => o.layer);
  let layer = dialog;
  for (let el: HTMLElement | null = dialog; el && el !== document.body && !beneath.includes(el); el = el.parentElement) {
    if (el.getAttribute('aria-modal') === 'true') layer = el;
  }
  return layer;
}

function reachable(el: HTMLElement, closing: HTMLElement | null): boolean {
  if (!el.isConnected || closing?.contains(el) || el.closest('[inert], [aria-hidden="true"]')) return false;
  if ((el as HTMLButtonElement).disabled) return false;
  return el.getClientRects().length > 0 && window.getComputedStyle(el).visibility !== 'hidden';
}

/**
 * Where the focus goes back, best first: the openers, then the control that took an opener's place in its list,
 * then the first control near where they were, then the page's.
 */
function* placesFor(o: Opening, closing: HTMLElement | null): Generator<HTMLElement | undefined> {
  const chain: Opening[] = [];
  for (let at: Opening | null = o; at; at = at.within) chain.push(at);
  for (const at of chain) if (at.opener) yield at.opener;
  for (const at of chain) if (at.place) yield placeAfter(at.place) ?? undefined;
  for (const at of chain) for (const ancestor of at.path) if (ancestor.isConnected) yield tabbables(ancestor).find((el) => !closing?.contains(el));
  yield tabbables(document.body).find((el) => !closing?.contains(el));
}

function focusFirst(places: Iterable<HTMLElement | undefined>, closing: HTMLElement | null): HTMLElement | null {
  for (const place of places) {
    if (!place || !reachable(place, closing)) continue;
    place.focus();
    if (document.activeElement === place) return place;
  }
  return null;
}

let stopWatching: (() => void) | null = null;

/**
 * Watches the element the focus went back to until the focus moves on: when it goes soon after (a card
 * moved away from its column once the board reloads), the focus goes near where it was instead of the page.
 */
function keepNear(place: HTMLElement): void {
  stopWatching?.();
  const near: Opening = { opener: null, path: [], place: placeOf(place), within: null, layer: null };
  for (let el = place.parentElement; el && el !== document.body; el = el.parentElement) near.path.push(el);
  const observer = new MutationObserver(() => {
    if (place.isConnected) return;
    stop();
    if (!document.activeElement || document.activeElement === document.body) focusFirst(placesFor(near, null), null);
  });
  const moved = (e: FocusEvent) => {
    if (e.target !== place) stop();
  };
  const stop = () => {
    observer.disconnect();
    document.removeEventListener('focusin', moved, true);
    if (stopWatching === stop) stopWatching = null;
  };
  observer.observe(document.body, { childList: true, subtree: true });
  document.addEventListener('focusin', moved, true);
  stopWatching = stop;
}

/** Gives the focus back unless it is already somewhere the user can see (another surface took it). */
function giveFocusBack(o: Opening, closing: HTMLElement | null): void {
  const active = document.activeElement as HTMLElement | null;
  const lost = !active || active === document.body || !!closing?.contains(active) || !!active.closest('[inert]');
  if (!lost) return;
  const place = focusFirst(placesFor(o, closing), closing);
  if (place && typeof MutationObserver === 'function') keepNear(place);
}

/**
 * The rule for a sheet or dialog while `open`: what had the focus is remembered, the focus moves to the
 * dialog's first control once it is drawn (unless a field inside took it), the rest of the page is inert and
 * hidden; on closing, by any way out, all that is undone and the focus goes back to the opener, or when the
 * opener is gone to the first control near where it was, or the page's first control.
 */
export function useModalFocus(open: boolean, dialog: () => HTMLElement | null): void {
  const box = useRef(dialog);
  box.current = dialog;
  // Read as the opening renders: by the time effects run, a field inside may have taken the focus.
  const opening = useRef<Opening | null>(null);
  const wasOpen = useRef(false);
  if (open !== wasOpen.current && typeof document !== 'undefined') {
    wasOpen.current = open;
    if (open) opening.current = openingNow();
  }
  useEffect(() => {
    if (!open || typeof document === 'undefined') return;
    const o = opening.current ?? openingNow();
    stopWatching?.();
    openings.push(o);
    let frame = 0;
    let tries = 0;
    let undo: (() => void) | null = null;
    const look = () => {
      const root = box.current();
      const layer = root ? modalLayer(root) : null;
      if (layer && closedLayers.delete(layer)) layer.removeAttribute('inert');
      const first = root ? tabbables(root)[0] : undefined;
      if (root && layer && (first || tries >= 60)) {
        o.layer = layer;
        if (!root.contains(document.activeElement)) {
          if (!first && !root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
          (first ?? root).focus();
        }
        undo = hideOutside(layer);
        return;
      }
      tries++;
      frame = requestAnimationFrame(look);
    };
    look();
    return () => {
      cancelAnimationFrame(frame);
      if (openings.includes(o)) openings.splice(openings.indexOf(o), 1);
      undo?.();
      const layer = o.layer;
      // A layer still drawn is fading out: out of reach already, so that Tab and its focus trap let go.
      if (layer?.isConnected && !layer.hasAttribute('inert')) {
        layer.setAttribute('inert', '');
        closedLayers.add(layer);
      }
      giveFocusBack(o, layer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
}

/**
 * A sheet or dialog while `open`: the rule above, and the top of the keyboard layers, where Escape calls
 * `onEscape` and Tab stays inside. Returns the ref for its one modal element, which carries `dialogRole`.
 */
export function useDialog<T>(open: boolean, onEscape: () => void) {
  const dialog = useRef<T>(null);
  const box = () => dialog.current as unknown as HTMLElement | null;
  useKeyboardLayer(open, onEscape, box);
  useModalFocus(open, box);
  return dialog;
}

/** The props that make an element the one modal element of a sheet or dialog, named by its title. */
export function dialogRole(name: string, role: 'dialog' | 'alertdialog' = 'dialog') {
  return { role, 'aria-modal': true, 'aria-label': name } as const;
}
