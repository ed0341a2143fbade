// The page shown and the page chosen. A tab press chooses its page at once; the scroll animation
// that follows may rest for a moment on the pages it passes (a loaded machine drops its frames),
// and those rests must not move the page index away from the one chosen.
import { startTransition, useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type { NativeScrollEvent, NativeSyntheticEvent, ScrollView } from 'react-native';
import { pageAtOffset, tabStripOffset } from '../../lib/board/columns';

/** Time without scroll events after which a scroll counts as at rest. */
const REST_MS = 120;

export function usePaging(width: number, pager: RefObject<ScrollView | null>, strip: RefObject<ScrollView | null>) {
  const [pageIndex, setPageIndexState] = useState(0);
  const indexRef = useRef(0);
  // The page a press chose while its animation has not arrived.
  const target = useRef<number | null>(null);
  const restTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // The index is known at once; the board drawn for it (tabs, pages brought in) follows in the
  // background, so that a press or a scroll coming to rest is not held by that render.
  const setPageIndex = useCallback((i: number) => {
    indexRef.current = i;
    startTransition(() => setPageIndexState(i));
  }, []);

  const scrollStrip = useCallback((i: number) => strip.current?.scrollTo({ x: tabStripOffset(i, width), animated: true }), [strip, width]);

  const goToPage = useCallback(
    (i: number) => {
      target.current = i;
      pager.current?.scrollTo({ x: i * width, animated: true });
      scrollStrip(i);
      setPageIndex(i);
    },
    [pager, scrollStrip, setPageIndex, width],
  );

  const onPagerScroll = useCallback(
    (e: NativeSyntheticEvent<NativeScrollEvent>) => {
      const x = e.nativeEvent.contentOffset.x;
      if (restTimer.current) clearTimeout(restTimer.current);
      restTimer.current = setTimeout(() => {
        const i = pageAtOffset(x, width);
        if (target.current !== null) {
          if (i !== target.current) return;
          target.current = null;
        }
        if (i !== indexRef.current) {
          setPageIndex(i);
          scrollStrip(i);
        }
      }, REST_MS);
    },
    [scrollStrip, setPageIndex, width],
  );

  /** The user scrolls the pages by hand: where they come to rest counts again. */
  const onUserScroll = useCallback(() => {
    target.current = null;
  }, []);

  /** Back to the first page without animation (another project's pages). */
  const resetPage = useCallback(() => {
    target.current = null;
    setPageIndex(0);
  }, [setPageIndex]);

  useEffect(
    () => () => {
      if (restTimer.current) clearTimeout(restTimer.current);
    },
    [],
  );

  return { pageIndex, indexRef, setPageIndex, goToPage, onPagerScroll, onUserScroll, resetPage };
}
