// The pages of the board, side by side in a horizontal pager. Only the page shown and its two
// neighbours are mounted: a page's list fills a window of several screens, and filling every page
// at once made the first render of a large board take frames of 100 ms and more. The neighbours
// come after the first paint, and pages that a page change brings in are built after the frame that
// shows the change, so that neither the board's first frame nor a tab press waits for a page nobody
// sees yet.
import { forwardRef, startTransition, useEffect, useState, type ReactNode } from 'react';
import { ScrollView, View, type NativeScrollEvent, type NativeSyntheticEvent } from 'react-native';
import type { Palette } from '../../lib/theme';
import type { Card } from '../../lib/records';
import type { Page } from '../../lib/board/columns';
import { BoardPage } from './BoardPage';

export interface BoardPagerProps {
  pages: Page[];
  pageIndex: number;
  width: number;
  refreshing: boolean;
  onRefresh: () => void | Promise<void>;
  colors: Palette;
  serverUrl: string;
  token: string;
  onOpen: (card: Card) => void;
  /** The open quick-add row for a column, or null. */
  quickAddFor: (columnId: string, cardCount: number) => ReactNode;
  emptyTitle: string;
  emptyBody: string;
  onScroll: (e: NativeSyntheticEvent<NativeScrollEvent>) => void;
  onUserScroll: () => void;
}

/** Whether page i is mounted while page `shown` is shown. */
export function pageMounted(i: number, shown: number): boolean {
  return Math.abs(i - shown) <= 1;
}

/** Runs a state change after the next frame, in a task and a transition of its own. */
function afterNextFrame(change: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => startTransition(change), 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer) clearTimeout(timer);
  };
}

export const BoardPager = forwardRef<ScrollView, BoardPagerProps>(function BoardPager(p, ref) {
  // The page the neighbours are built around. It follows the page shown a frame later: the press
  // that changes the page draws its tabs first, and the pages it brings in and lets go come in a
  // commit of their own.
  const [center, setCenter] = useState(p.pageIndex);
  const [withNeighbours, setWithNeighbours] = useState(false);
  useEffect(() => afterNextFrame(() => setWithNeighbours(true)), []);
  useEffect(() => (center === p.pageIndex ? undefined : afterNextFrame(() => setCenter(p.pageIndex))), [center, p.pageIndex]);
  const mounted = (i: number) => i === p.pageIndex || (withNeighbours && pageMounted(i, center));
  return (
    <ScrollView
      ref={ref}
      horizontal
      pagingEnabled
      showsHorizontalScrollIndicator={false}
      // No throttle: the pager reports when a scroll starts and when it comes to rest.
      onScroll={p.onScroll}
      onTouchMove={p.onUserScroll}
      // The web's scroll view also reports the wheel (a trackpad's horizontal swipe).
      {...({ onWheel: p.onUserScroll } as object)}
      style={{ flex: 1 }}
      testID="board-pages"
    >
      {p.pages.map((page, i) =>
        mounted(i) ? (
          <BoardPage
            key={page.column.id}
            column={page.column}
            cards={page.cards}
            width={p.width}
            shown={i === p.pageIndex}
            refreshing={p.refreshing}
            onRefresh={p.onRefresh}
            colors={p.colors}
            serverUrl={p.serverUrl}
            token={p.token}
            onOpen={p.onOpen}
            quickAdd={p.quickAddFor(page.column.id, page.cards.length)}
            emptyTitle={p.emptyTitle}
            emptyBody={p.emptyBody}
          />
        ) : (
          <View key={page.column.id} style={{ width: p.width }} />
        ),
      )}
    </ScrollView>
  );
});
