// What neither the keyboard nor assistive technology may reach: a page or screen kept mounted but not shown.
import { useEffect, type RefObject } from 'react';

/** While `hidden`, the element and what it holds take no focus, no press, and are out of the accessibility tree. */
export function useInert(ref: RefObject<unknown>, hidden: boolean): void {
  useEffect(() => {
    const el = ref.current as HTMLElement | null;
    if (!el || typeof el.setAttribute !== 'function') return;
    if (hidden) el.setAttribute('inert', '');
    else el.removeAttribute('inert');
  }, [ref, hidden]);
}
