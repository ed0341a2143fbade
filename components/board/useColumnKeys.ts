// Left and Right on a column tab or on a card switch columns, and the focus follows to the column now
// shown (its tab, or its first card): the columns off screen take no focus, so it cannot stay behind.
import { useEffect, useRef, type RefObject } from 'react';
import type { View } from 'react-native';
import type { Page } from '../../lib/board/columns';

type Target = 'tab' | 'card' | null;

export function useColumnKeys(
  root: RefObject<View | null>,
  pages: RefObject<Page[]>,
  indexRef: RefObject<number>,
  pageIndex: number,
  goToPage: (i: number) => void,
): void {
  const follow = useRef<Target>(null);

  useEffect(() => {
    const el = root.current as unknown as HTMLElement | null;
    if (!el || typeof el.addEventListener !== 'function') return;
    const onKey = (e: KeyboardEvent) => {
      if ((e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      const target = e.target as HTMLElement | null;
      const on: Target = target?.closest?.('[role="tablist"]') ? 'tab' : target?.closest?.('[data-testid^="page-"]') ? 'card' : null;
      if (!on || target?.closest('input, textarea, [data-testid="card-detail"]')) return;
      e.preventDefault();
      const next = (indexRef.current ?? 0) + (e.key === 'ArrowRight' ? 1 : -1);
      if (next < 0 || next >= (pages.current?.length ?? 0)) return;
      follow.current = on;
      goToPage(next);
    };
    el.addEventListener('keydown', onKey);
    return () => el.removeEventListener('keydown', onKey);
  }, [root, pages, indexRef, goToPage]);

  // Once the column is drawn as shown (its page no longer inert), the focus moves there.
  useEffect(() => {
    const on = follow.current;
    const column = pages.current?.[pageIndex]?.column.id;
    if (!on || !column || typeof document === 'undefined') return;
    const frame = requestAnimationFrame(() => {
      follow.current = null;
      const where = on === 'tab' ? `[data-testid="tab-${column}"]` : `[data-testid="page-${column}"] [role="button"]`;
      const fallback = `[data-testid="tab-${column}"]`;
      ((document.querySelector(where) ?? document.querySelector(fallback)) as HTMLElement | null)?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [pageIndex, pages]);
}
