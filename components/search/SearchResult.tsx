// One result: where the card lives, its title, description and labels.
import { memo } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { textOnTint, type Palette } from '../../lib/theme';
import { themedStyles } from '../../lib/themedStyles';
import type { SearchCard } from '../../lib/cards/search';

function SearchResultView({ card, colors: c, onOpen }: { card: SearchCard; colors: Palette; onOpen: (card: SearchCard) => void }) {
  const tint = themed(c);
  return (
    <Pressable onPress={() => onOpen(card)} accessibilityRole="button" accessibilityLabel={`${card.title} in ${card.project_name}`} style={styles.row} testID={'result-' + card.id}>
      <Text style={[styles.crumb, tint.muted]} numberOfLines={1}>
        {card.project_name} › {card.column_name}
      </Text>
      <Text style={[styles.title, tint.text]}>{card.title}</Text>
      {!!card.description && (
        <Text style={[styles.desc, tint.muted]} numberOfLines={2}>
          {card.description}
        </Text>
      )}
      {(card.labels ?? []).length > 0 && (
        <View style={styles.labels}>
          {(card.labels ?? []).map((l) => (
            // One text drawn as the chip; label colours come from the server: inline, never compiled
            // into the page's style sheet.
            <Text key={l.id} style={[styles.label, styles.labelText, { borderColor: l.color + '66', backgroundColor: l.color + '22', color: textOnTint(l.color, c) }]}>
              {l.name}
            </Text>
          ))}
        </View>
      )}
    </Pressable>
  );
}

export const SearchResult = memo(SearchResultView);

/** The line between two results. */
export const ResultDivider = memo(function ResultDivider({ colors }: { colors: Palette }) {
  return <View style={[styles.divider, themed(colors).divider]} />;
});

const themed = themedStyles((c) => ({
  muted: { color: c.textMuted },
  text: { color: c.text },
  divider: { backgroundColor: c.divider },
}));

const styles = StyleSheet.create({
  row: { paddingHorizontal: 20, paddingVertical: 14 },
  crumb: { fontSize: 10, fontWeight: '600', marginBottom: 2 },
  title: { fontSize: 14, fontWeight: '600' },
  desc: { fontSize: 12, marginTop: 2 },
  labels: { flexDirection: 'row', flexWrap: 'wrap', gap: 4, marginTop: 6 },
  label: { borderWidth: 1, borderRadius: 5, paddingHorizontal: 6, paddingVertical: 1 },
  labelText: { fontSize: 10, fontWeight: '700' },
  divider: { height: 1, marginLeft: 20 },
});
