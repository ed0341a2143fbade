// The strip of column tabs above the pages; a 500 ms long press starts a rename, as do a right click and the
// context-menu key. Each tab is
// memoised, so a page change draws again only the tab left and the tab chosen.
import { forwardRef, memo } from 'react';
import { Feather } from '@expo/vector-icons';
import { Pressable, ScrollView, StyleSheet, Text, View } from 'react-native';
import { contextPress } from '../../lib/contextPress';
import { focusAdd } from '../../lib/actionFocus';
import type { Palette } from '../../lib/theme';
import { columnIcon, TAB_WIDTH, type Page } from '../../lib/board/columns';

export interface TabStripProps {
  pages: Page[];
  names: string[];
  index: number;
  colors: Palette;
  onPress: (i: number) => void;
  onLongPress: (i: number) => void;
}

interface TabProps {
  i: number;
  id: string;
  type: string;
  name: string;
  count: number;
  active: boolean;
  colors: Palette;
  onPress: (i: number) => void;
  onLongPress: (i: number) => void;
}

const Tab = memo(function Tab({ i, id, type, name, count, active, colors: c, onPress, onLongPress }: TabProps) {
  return (
    <Pressable
      onPress={() => onPress(i)}
      onLongPress={() => onLongPress(i)}
      delayLongPress={500}
      {...contextPress(() => onLongPress(i))}
      // The column's tab takes the focus when its last tile leaves.
      {...focusAdd('column-' + id)}
      accessibilityRole="tab"
      aria-selected={active}
      style={styles.tab}
      testID={'tab-' + id}
    >
      <View style={styles.row}>
        <Feather aria-hidden name={columnIcon(type) as any} size={11} color={active ? c.text : c.textDim} />
        <Text style={[styles.name, active ? styles.nameActive : styles.nameIdle, { color: active ? c.text : c.textDim }]} numberOfLines={1}>
          {name.toUpperCase()}
        </Text>
        {count > 0 && (
          <View style={[styles.count, { backgroundColor: active ? c.dangerBg : c.surfaceAlt }]}>
            <Text style={[styles.countText, { color: active ? c.brandText : c.textDim }]} testID="tab-count">
              {count}
            </Text>
          </View>
        )}
      </View>
      <View style={[active ? styles.dotActive : styles.dot, { backgroundColor: active ? c.brand : 'transparent' }]} />
    </Pressable>
  );
});

const TabStripView = forwardRef<ScrollView, TabStripProps>(function TabStrip({ pages, names, index, colors, onPress, onLongPress }, ref) {
  return (
    <ScrollView
      ref={ref}
      horizontal
      showsHorizontalScrollIndicator={false}
      contentContainerStyle={{ paddingHorizontal: 20 }}
      style={{ flexGrow: 0 }}
      role="tablist"
    >
      {pages.map((p, i) => (
        <Tab
          key={p.column.id}
          i={i}
          id={p.column.id}
          type={p.column.type}
          name={names[i]}
          count={p.cards.length}
          active={i === index}
          colors={colors}
          onPress={onPress}
          onLongPress={onLongPress}
        />
      ))}
    </ScrollView>
  );
});

export const TabStrip = memo(TabStripView);

const styles = StyleSheet.create({
  tab: { width: TAB_WIDTH, alignItems: 'center', paddingVertical: 8 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 4, maxWidth: TAB_WIDTH - 4 },
  // The line box leaves room above the capitals for their accents ("ÉTÉ"), which a one-line
  // label would otherwise clip.
  name: { fontSize: 10, lineHeight: 15, letterSpacing: 1.5, flexShrink: 1 },
  nameActive: { fontWeight: '800' },
  nameIdle: { fontWeight: '600' },
  count: { borderRadius: 8, paddingHorizontal: 5, paddingVertical: 1 },
  countText: { fontSize: 9, fontWeight: '700' },
  dot: { width: 3, height: 3, borderRadius: 1.5, marginTop: 5 },
  dotActive: { width: 5, height: 5, borderRadius: 2.5, marginTop: 4 },
});

/** The text styles the strip draws, for laying their fonts out before the first tabs. */
export const tabTextStyles = [
  [styles.name, styles.nameActive],
  [styles.name, styles.nameIdle],
  styles.countText,
];
