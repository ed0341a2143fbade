// The pages of the board, side by side in a horizontal pager. Only the page shown and its two
// neighbours are mounted: a page's list fills a window of several screens, and filling every page
// at once made the first render of a large board take frames of 100 ms and more.
import { forwardRef, type ReactNode } from 'react';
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

export const BoardPager = forwardRef<ScrollView, BoardPagerProps>(function BoardPager(p, ref) {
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
        pageMounted(i, p.pageIndex) ? (
          <BoardPage
            key={page.column.id}
            column={page.column}
            cards={page.cards}
            width={p.width}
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
