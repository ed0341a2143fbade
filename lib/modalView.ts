// What a screen reader sees while a sheet is open: the sheet alone, with the focus on its first control.
import { useEffect } from 'react';
import { tabbables } from './keyboardLayers';

/** Hides the element's siblings from assistive technology (Tab is kept in the sheet by its keyboard layer); returns the undo. */
export function hideSiblings(el: HTMLElement): () => void {
  const hidden: HTMLElement[] = [];
  for (const sibling of Array.from(el.parentElement?.children ?? [])) {
    if (sibling === el || !(sibling instanceof HTMLElement) || sibling.getAttribute('aria-hidden') === 'true') continue;
    sibling.setAttribute('aria-hidden', 'true');
    hidden.push(sibling);
  }
  return () => {
    for (const sibling of hidden) {
      sibling.removeAttribute('aria-hidden');
    }
  };
}

/**
 * While `active`, the content beside the sheet is hidden (when `hideBeside`), and the focus moves to the
 * sheet's first control once the sheet is drawn, unless it is inside the sheet already.
 */
export function useSheetFocus(active: boolean, container: () => HTMLElement | null, hideBeside = false): void {
  useEffect(() => {
    if (!active || typeof window === 'undefined' || typeof requestAnimationFrame !== 'function') return;
    let frame = 0;
    let tries = 0;
    let undo: (() => void) | null = null;
    const look = () => {
      const root = container();
      const first = root ? tabbables(root)[0] : undefined;
      if (root && first) {
        if (hideBeside && !undo) undo = hideSiblings(root);
        if (!root.contains(document.activeElement)) first.focus();
        return;
      }
      if (++tries < 60) frame = requestAnimationFrame(look);
    };
    frame = requestAnimationFrame(look);
    return () => {
      cancelAnimationFrame(frame);
      undo?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
}
