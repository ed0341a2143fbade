// The first page, once per project, from the columns loaded for it: the first non-empty page in
// first-page priority, 50 ms after they load.
import { useEffect, useRef, type MutableRefObject } from 'react';
import { firstPageJump, type Page } from '../../lib/board/columns';

export function useFirstPage(loaded: boolean, projectId: string | null, pages: MutableRefObject<readonly Page[]>, goToPage: (i: number) => void) {
  const chosenFor = useRef<string | null>(null);
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    if (!loaded || !projectId || chosenFor.current === projectId) return;
    chosenFor.current = projectId;
    const jump = firstPageJump(pages.current);
    if (jump === null) return;
    // Kept past this effect: a second load landing within the 50 ms must not cancel the jump.
    jumpTimer.current = setTimeout(() => goToPage(jump), 50);
  }, [loaded, projectId, pages, goToPage]);
  useEffect(
    () => () => {
      if (jumpTimer.current) clearTimeout(jumpTimer.current);
    },
    [],
  );
}
