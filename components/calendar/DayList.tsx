// The list view: the month's cards by day, titled in French.
import { memo } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import type { Palette } from '../../lib/theme';
import type { Card } from '../../lib/records';
import { groupTitle, type DayGroup } from '../../lib/cards/calendar';

export interface DayListProps {
  groups: DayGroup<Card>[];
  colors: Palette;
  emptyText: string | null;
  onOpen: (card: Card) => void;
}

function DayListView({ groups, colors: c, emptyText, onOpen }: DayListProps) {
  if (groups.length === 0) {
    return emptyText ? <Text style={[styles.empty, { color: c.textMuted }]}>{emptyText}</Text> : null;
  }
  return (
    <View style={{ gap: 18 }} testID="day-list">
      {groups.map((g) => (
        <View key={g.key} testID={'group-' + g.key}>
          <Text style={[styles.groupTitle, { color: g.today ? c.brandText : c.textMuted }]}>{groupTitle(g.date)}</Text>
          {g.cards.map((card) => (
            <Pressable
              key={card.id}
              onPress={() => onOpen(card)}
              accessibilityRole="button"
              accessibilityLabel={card.title}
              style={[styles.row, { backgroundColor: c.surface, borderColor: c.border }]}
            >
              <View style={[styles.dot, { backgroundColor: g.overdue ? c.danger : c.brand }]} />
              <Text numberOfLines={2} style={[styles.title, { color: g.overdue ? c.danger : c.text }]}>
                {card.title}
              </Text>
            </Pressable>
          ))}
        </View>
      ))}
    </View>
  );
}

export const DayList = memo(DayListView);

const styles = StyleSheet.create({
  empty: { textAlign: 'center', marginTop: 80, fontSize: 14 },
  groupTitle: { fontSize: 12, fontWeight: '700', letterSpacing: 0.3, marginBottom: 8 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 10, borderRadius: 10, borderWidth: 1, padding: 12, marginBottom: 8 },
  dot: { width: 8, height: 8, borderRadius: 4 },
  title: { flex: 1, fontSize: 14, fontWeight: '500' },
});
