// The strip of column tabs above the pages; a 500 ms long press starts a rename.
import { forwardRef } from 'react';
import { Feather } from '@expo/vector-icons';
import { Pressable, ScrollView, StyleSheet, Text, View } from 'react-native';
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

export const TabStrip = forwardRef<ScrollView, TabStripProps>(function TabStrip({ pages, names, index, colors: c, onPress, onLongPress }, ref) {
  return (
    <ScrollView ref={ref} horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={{ paddingHorizontal: 20 }} style={{ flexGrow: 0 }}>
      {pages.map((p, i) => {
        const active = i === index;
        const n = p.cards.length;
        return (
          <Pressable
            key={p.column.id}
            onPress={() => onPress(i)}
            onLongPress={() => onLongPress(i)}
            delayLongPress={500}
            accessibilityRole="tab"
            aria-selected={active}
            style={styles.tab}
            testID={'tab-' + p.column.id}
          >
            <View style={styles.row}>
              <Feather name={columnIcon(p.column.type) as any} size={11} color={active ? c.text : c.textDim} />
              <Text style={[styles.name, { color: active ? c.text : c.textDim, fontWeight: active ? '800' : '600' }]} numberOfLines={1}>
                {names[i].toUpperCase()}
              </Text>
              {n > 0 && (
                <View style={[styles.count, { backgroundColor: active ? c.dangerBg : c.surfaceAlt }]}>
                  <Text style={{ fontSize: 9, fontWeight: '700', color: active ? c.brand : c.textDim }} testID="tab-count">
                    {n}
                  </Text>
                </View>
              )}
            </View>
            <View style={[active ? styles.dotActive : styles.dot, { backgroundColor: active ? c.brand : 'transparent' }]} />
          </Pressable>
        );
      })}
    </ScrollView>
  );
});

const styles = StyleSheet.create({
  tab: { width: TAB_WIDTH, alignItems: 'center', paddingVertical: 8 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 4, maxWidth: TAB_WIDTH - 4 },
  name: { fontSize: 10, letterSpacing: 1.5, flexShrink: 1 },
  count: { borderRadius: 8, paddingHorizontal: 5, paddingVertical: 1 },
  dot: { width: 3, height: 3, borderRadius: 1.5, marginTop: 5 },
  dotActive: { width: 5, height: 5, borderRadius: 2.5, marginTop: 4 },
});
