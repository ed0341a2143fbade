// One page of the board: a column's tiles in a virtualised list, or its empty state. Memoised so
// that paging, typing in the quick-add row or opening the sheet leaves the other pages alone.
import { memo, useCallback, useRef, type ReactNode } from 'react';
import { FlatList, ScrollView, StyleSheet, Text, View } from 'react-native';
import type { Palette } from '../../lib/theme';
import type { Card } from '../../lib/records';
import { ADD_BUTTON_CLEARANCE, type BoardColumn } from '../../lib/board/columns';
import { focusList } from '../../lib/actionFocus';
import { useInert } from '../../lib/outOfReach';
import { PullToRefresh } from '../PullToRefresh';
import { CardTile } from './CardTile';

export interface BoardPageProps {
  column: BoardColumn;
  /** The column's cards after the filter. */
  cards: Card[];
  width: number;
  /** The page on screen; the others kept mounted beside it take no focus and no press. */
  shown: boolean;
  refreshing: boolean;
  onRefresh: () => void | Promise<void>;
  colors: Palette;
  serverUrl: string;
  token: string;
  onOpen: (card: Card) => void;
  /** The open quick-add row when it belongs to this page. */
  quickAdd: ReactNode;
  emptyTitle: string;
  emptyBody: string;
}

function Separator() {
  return <View style={{ height: 10 }} />;
}

function BoardPageView({ column, cards, width, shown, refreshing, onRefresh, colors: c, serverUrl, token, onOpen, quickAdd, emptyTitle, emptyBody }: BoardPageProps) {
  const dimmed = column.type === 'gtd_done';
  const renderItem = useCallback(
    ({ item }: { item: Card }) => <CardTile card={item} colors={c} serverUrl={serverUrl} token={token} dimmed={dimmed} onOpen={onOpen} />,
    [c, serverUrl, token, dimmed, onOpen],
  );
  // Tab walks what is drawn: a page off screen is left out, rather than scrolled to when Tab reaches it.
  const root = useRef<View>(null);
  useInert(root, !shown);
  return (
    // A card that leaves the column gives the focus to the tile that takes its place, else to the column's tab.
    <View ref={root} style={{ width, flex: 1 }} testID={'page-' + column.id} {...focusList('column-' + column.id, { nextOnly: true })}>
      <PullToRefresh refreshing={refreshing} onRefresh={onRefresh} color={c.brand} testID={'pull-' + column.id}>
        {cards.length === 0 ? (
          <ScrollView contentContainerStyle={styles.emptyPage}>
            {quickAdd ?? (
              <View style={{ alignItems: 'center', marginTop: 60 }}>
                <Text style={[styles.emptyTitle, { color: c.text }]}>{emptyTitle}</Text>
                <Text style={{ color: c.textMuted, fontSize: 14 }}>{emptyBody}</Text>
              </View>
            )}
          </ScrollView>
        ) : (
          <FlatList
            data={cards}
            keyExtractor={keyOf}
            contentContainerStyle={styles.list}
            ItemSeparatorComponent={Separator}
            ListHeaderComponent={quickAdd as any}
            // A few tiles at first, so that the first frame of a page stays short; the list fills
            // its window in batches of a few tiles, each a render of its own between frames.
            initialNumToRender={5}
            maxToRenderPerBatch={2}
            windowSize={5}
            renderItem={renderItem}
          />
        )}
      </PullToRefresh>
    </View>
  );
}

const keyOf = (k: Card) => k.id;

export const BoardPage = memo(BoardPageView);

const styles = StyleSheet.create({
  emptyTitle: { fontSize: 16, fontWeight: '700' },
  emptyPage: { padding: 20, flexGrow: 1 },
  list: { padding: 16, paddingTop: 12, paddingBottom: ADD_BUTTON_CLEARANCE },
});

/** The text styles of an empty page, for laying their fonts out before the first page. */
export const emptyPageTextStyles = [styles.emptyTitle];
