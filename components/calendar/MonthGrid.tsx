// The month as a grid of weeks from Monday: up to three chips a day, then "+N".
import { memo } from 'react';
import i18n from '../../i18n';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { readableShade, type Palette } from '../../lib/theme';
import { themedStyles } from '../../lib/themedStyles';
import type { Card } from '../../lib/records';
import { CHIPS_PER_DAY, cellKey, monthRows } from '../../lib/cards/calendar';

// Fixed chip colours, the same in both themes.
export const CHIP_BG = '#EEF2FF';
export const CHIP_TEXT = '#3730A3';
export const CHIP_OVERDUE_BG = '#FEE2E2';

export interface MonthGridProps {
  year: number;
  month: number;
  byDay: Map<string, Card[]>;
  todayKey: string;
  dayNames: string[];
  colors: Palette;
  onOpen: (card: Card) => void;
  onMore: (cards: Card[]) => void;
}

function MonthGridView({ year, month, byDay, todayKey, dayNames, colors: c, onOpen, onMore }: MonthGridProps) {
  const rows = monthRows(year, month);
  const tint = themed(c);
  return (
    <View style={styles.fill} testID="month-grid">
      <View style={styles.week}>
        {dayNames.map((d, i) => (
          <Text key={i} style={[styles.dayName, tint.muted]}>
            {d}
          </Text>
        ))}
      </View>
      {rows.map((row, r) => (
        <View key={r} style={styles.row} testID="grid-row">
          {row.map((day, i) => {
            if (day === null) return <View key={i} style={[styles.cell, tint.cell]} />;
            const key = cellKey(year, month, day);
            const cards = byDay.get(key) ?? NO_CARDS;
            const today = key === todayKey;
            const overdue = key < todayKey && cards.length > 0;
            const more = cards.length - CHIPS_PER_DAY;
            return (
              <View key={i} style={[styles.cell, tint.cell, today && tint.todayCell]} testID={'day-' + key}>
                <Text style={[styles.dayNumber, today ? tint.todayNumber : tint.muted]}>{day}</Text>
                {cards.slice(0, CHIPS_PER_DAY).map((card, slot) => (
                  // A pressable text: a month holds up to a hundred chips, redrawn at every month change,
                  // each slot's chip in place rather than taken down and built again.
                  <Text
                    key={slot}
                    onPress={() => onOpen(card)}
                    accessibilityRole="button"
                    accessibilityLabel={card.title}
                    numberOfLines={1}
                    style={[styles.chip, styles.chipText, overdue ? tint.overdueChip : styles.plainChip]}
                    testID={overdue ? 'chip-overdue' : 'chip'}
                  >
                    {card.title}
                  </Text>
                ))}
                {more > 0 && (
                  <Pressable onPress={() => onMore(cards)} accessibilityRole="button" accessibilityLabel={i18n.t('a11y.showMoreCards', { count: more })} testID={'more-' + key}>
                    <Text style={[styles.more, tint.muted]}>+{more}</Text>
                  </Pressable>
                )}
              </View>
            );
          })}
        </View>
      ))}
    </View>
  );
}

export const MonthGrid = memo(MonthGridView);

const styles = StyleSheet.create({
  fill: { flexGrow: 1 },
  week: { flexDirection: 'row', paddingVertical: 6 },
  dayName: { flex: 1, textAlign: 'center', fontSize: 10, fontWeight: '700', letterSpacing: 1 },
  row: { flex: 1, minHeight: 72, flexDirection: 'row' },
  cell: { flex: 1, borderRightWidth: 1, borderBottomWidth: 1, padding: 4, overflow: 'hidden' },
  dayNumber: { fontSize: 11, fontWeight: '600', marginBottom: 2 },
  chip: { borderRadius: 3, paddingHorizontal: 3, paddingVertical: 1, marginBottom: 2, overflow: 'hidden' },
  chipText: { fontSize: 9, fontWeight: '600' },
  more: { fontSize: 9, fontWeight: '600' },
  plainChip: { backgroundColor: CHIP_BG, color: CHIP_TEXT },
});

const themed = themedStyles((c) => ({
  muted: { color: c.textMuted },
  cell: { borderColor: c.divider },
  todayCell: { backgroundColor: c.dangerBg },
  todayNumber: { color: c.brandText, fontWeight: '800' },
  // The chip stays light in both themes: its text takes the brand's shade that reads on it.
  overdueChip: { backgroundColor: CHIP_OVERDUE_BG, color: readableShade(c.brand, [CHIP_OVERDUE_BG]) },
}));

const NO_CARDS: Card[] = [];
