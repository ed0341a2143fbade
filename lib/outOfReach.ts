// What neither the keyboard nor assistive technology may reach: a page or screen kept mounted but not
// shown, and the whole page behind an open modal.
import { useEffect, type RefObject } from 'react';

/** Marks an element that stays heard while a modal is open (the toasts' live regions). */
export const BESIDE_MODALS_ATTR = 'data-beside-modals';
/** The same mark as a view's props. */
export const BESIDE_MODALS_PROPS = { dataSet: { besideModals: '' } } as object;

/** While `hidden`, the element and what it holds take no focus, no press, and are out of the accessibility tree. */
export function useInert(ref: RefObject<unknown>, hidden: boolean): void {
  useEffect(() => {
    const el = ref.current as HTMLElement | null;
    if (!el || typeof el.setAttribute !== 'function') return;
    if (hidden) el.setAttribute('inert', '');
    else el.removeAttribute('inert');
  }, [ref, hidden]);
}

interface Hold {
  count: number;
  /** What this module set itself, and so undoes: what was there before stays. */
  inert: boolean;
  hidden: boolean;
}

// Modals open over one another hold the same elements: the last to let go gives them back.
const holds = new Map<Element, Hold>();

function hold(el: Element): void {
  const held = holds.get(el);
  if (held) {
    held.count++;
    return;
  }
  const inert = !el.hasAttribute('inert');
  const hidden = el.getAttribute('aria-hidden') !== 'true';
  if (inert) el.setAttribute('inert', '');
  if (hidden) el.setAttribute('aria-hidden', 'true');
  holds.set(el, { count: 1, inert, hidden });
}

function release(el: Element): void {
  const held = holds.get(el);
  if (!held || --held.count > 0) return;
  holds.delete(el);
  if (held.inert) el.removeAttribute('inert');
  if (held.hidden) el.removeAttribute('aria-hidden');
}

const UNDRAWN = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'LINK', 'META']);

/**
 * Makes everything in the page but `layer` (and the live regions marked to stay) inert and hidden from
 * assistive technology; returns the undo. The elements are taken whole, as high up as they can be.
 */
export function hideOutside(layer: Element): () => void {
  if (typeof document === 'undefined' || !document.body) return () => {};
  const kept = [layer, ...Array.from(document.querySelectorAll(`[${BESIDE_MODALS_ATTR}]`))];
  const held: Element[] = [];
  const visit = (parent: Element) => {
    for (const child of Array.from(parent.children)) {
      if (kept.includes(child) || UNDRAWN.has(child.tagName)) continue;
      if (kept.some((k) => child.contains(k))) visit(child);
      else {
        hold(child);
        held.push(child);
      }
    }
  };
  visit(document.body);
  return () => held.forEach(release);
}
