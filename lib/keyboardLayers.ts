// Keyboard for stacked surfaces (a sheet, a dialog over it, an inline edit inside it): Escape goes
// to the topmost layer only, and Tab stays among the controls of the topmost layer that traps focus.
import { useEffect, useRef } from 'react';

interface Layer {
  onEscape: () => void;
  /** The element whose controls Tab cycles through; none for layers that only answer Escape. */
  container?: () => HTMLElement | null;
}

const stack: Layer[] = [];
let listening = false;

export const FOCUSABLE = 'a[href], button, input, textarea, select, [tabindex]';

/** Whether Tab reaches `el`: a control, enabled, drawn, and not out of reach. */
export function isTabbable(el: Element): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.matches(FOCUSABLE)) return false;
  if (el.tabIndex < 0 || (el as HTMLInputElement).disabled || el.getAttribute('aria-disabled') === 'true') return false;
  if (el.closest('[aria-hidden="true"], [inert]')) return false;
  const style = window.getComputedStyle(el);
  if (style.visibility === 'hidden' || style.display === 'none') return false;
  return el.getClientRects().length > 0;
}

/** The controls of `root` that Tab reaches, in document (reading) order. */
export function tabbables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(isTabbable);
}

function onKeyDown(e: KeyboardEvent): void {
  if (e.defaultPrevented || stack.length === 0) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    stack[stack.length - 1].onEscape();
    return;
  }
  if (e.key !== 'Tab') return;
  const trap = [...stack].reverse().find((l) => l.container);
  const root = trap?.container?.();
  if (!root) return;
  const items = tabbables(root);
  if (items.length === 0) {
    e.preventDefault();
    return;
  }
  const active = document.activeElement as HTMLElement | null;
  const at = active ? items.indexOf(active) : -1;
  const inside = !!active && root.contains(active);
  let next: HTMLElement | null = null;
  if (!inside || at === -1) next = inside && at === -1 ? null : e.shiftKey ? items[items.length - 1] : items[0];
  else if (e.shiftKey && at === 0) next = items[items.length - 1];
  else if (!e.shiftKey && at === items.length - 1) next = items[0];
  if (next) {
    e.preventDefault();
    next.focus();
  }
}

/**
 * While `active`, the caller is the topmost layer: Escape calls `onEscape`, and when `container` is
 * given Tab cycles through its controls only.
 */
export function useKeyboardLayer(active: boolean, onEscape: () => void, container?: () => HTMLElement | null): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  const box = useRef(container);
  box.current = container;
  const hasContainer = !!container;
  useEffect(() => {
    if (!active || typeof window === 'undefined') return;
    const layer: Layer = { onEscape: () => escape.current(), container: hasContainer ? () => box.current?.() ?? null : undefined };
    stack.push(layer);
    if (!listening) {
      window.addEventListener('keydown', onKeyDown, true);
      listening = true;
    }
    return () => {
      const i = stack.indexOf(layer);
      if (i >= 0) stack.splice(i, 1);
      if (stack.length === 0 && listening) {
        window.removeEventListener('keydown', onKeyDown, true);
        listening = false;
      }
    };
  }, [active, hasContainer]);
}
