// One result: where the card lives, its title, description and labels.
import { memo } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import type { Palette } from '../../lib/theme';
import type { SearchCard } from '../../lib/cards/search';

function SearchResultView({ card, colors: c, onOpen }: { card: SearchCard; colors: Palette; onOpen: (card: SearchCard) => void }) {
  return (
    <Pressable onPress={() => onOpen(card)} accessibilityRole="button" accessibilityLabel={`${card.title} in ${card.project_name}`} style={styles.row} testID={'result-' + card.id}>
      <Text style={[styles.crumb, { color: c.textMuted }]} numberOfLines={1}>
        {card.project_name} › {card.column_name}
      </Text>
      <Text style={[styles.title, { color: c.text }]}>{card.title}</Text>
      {!!card.description && (
        <Text style={[styles.desc, { color: c.textMuted }]} numberOfLines={2}>
          {card.description}
        </Text>
      )}
      {(card.labels ?? []).length > 0 && (
        <View style={styles.labels}>
          {(card.labels ?? []).map((l) => (
            <View key={l.id} style={[styles.label, { borderColor: l.color + '66', backgroundColor: l.color + '22' }]}>
              <Text style={[styles.labelText, { color: l.color }]}>{l.name}</Text>
            </View>
          ))}
        </View>
      )}
    </Pressable>
  );
}

export const SearchResult = memo(SearchResultView);

const styles = StyleSheet.create({
  row: { paddingHorizontal: 20, paddingVertical: 14 },
  crumb: { fontSize: 10, fontWeight: '600', marginBottom: 2 },
  title: { fontSize: 14, fontWeight: '600' },
  desc: { fontSize: 12, marginTop: 2 },
  labels: { flexDirection: 'row', flexWrap: 'wrap', gap: 4, marginTop: 6 },
  label: { borderWidth: 1, borderRadius: 5, paddingHorizontal: 6, paddingVertical: 1 },
  labelText: { fontSize: 10, fontWeight: '700' },
});
