// The results, or what shows in their place: "No results.", the recent searches or the hint.
import { memo, useCallback, useMemo } from 'react';
import { Feather } from '@expo/vector-icons';
import { FlatList, Pressable, StyleSheet, Text, View } from 'react-native';
import type { Palette } from '../../lib/theme';
import { matchCards, searchActive, type SearchCard, type SearchFilter } from '../../lib/cards/search';
import { ResultDivider, SearchResult } from './SearchResult';

export interface SearchResultsProps {
  cards: SearchCard[];
  filter: SearchFilter;
  history: string[];
  colors: Palette;
  texts: { noResults: string; recentSearches: string; typeToSearch: string };
  onOpen: (card: SearchCard) => void;
  onPickHistory: (query: string) => void;
}

function SearchResultsView({ cards, filter, history, colors: c, texts, onOpen, onPickHistory }: SearchResultsProps) {
  // Drawn with the key, in its frame: a deferred drawing of the results measured at twice the
  // main-thread time of the one screen of rows that a new search draws.
  const results = useMemo(() => matchCards(cards, filter), [cards, filter]);
  const active = searchActive(filter);
  const renderResult = useCallback(({ item }: { item: SearchCard }) => <SearchResult card={item} colors={c} onOpen={onOpen} />, [c, onOpen]);
  const Separator = useMemo(() => () => <ResultDivider colors={c} />, [c]);

  if (results.length === 0) {
    let empty;
    if (active) empty = <Text style={[styles.hint, { color: c.textMuted }]}>{texts.noResults}</Text>;
    else if (history.length > 0) {
      empty = (
        <View style={{ padding: 20 }} testID="search-history">
          <Text style={[styles.recent, { color: c.textMuted }]}>{texts.recentSearches}</Text>
          {history.map((h) => (
            <Pressable key={h} onPress={() => onPickHistory(h)} accessibilityRole="button" style={styles.historyRow}>
              <Feather name="clock" size={13} color={c.textMuted} />
              <Text style={{ color: c.text, fontSize: 14 }}>{h}</Text>
            </Pressable>
          ))}
        </View>
      );
    } else empty = <Text style={[styles.hint, { color: c.textMuted }]}>{texts.typeToSearch}</Text>;
    return <View style={styles.fill}>{empty}</View>;
  }
  return (
    <FlatList
      // Each new search starts a fresh list at its top: only its first screen is drawn before the
      // frame, the rows below it follow in batches.
      key={`${filter.query.trim().toLowerCase()}\n${filter.projectName}\n${filter.labelId}`}
      style={styles.fill}
      data={results}
      keyExtractor={keyOf}
      renderItem={renderResult}
      ItemSeparatorComponent={Separator}
      initialNumToRender={10}
      maxToRenderPerBatch={12}
      windowSize={5}
      keyboardShouldPersistTaps="handled"
      testID="search-results"
    />
  );
}

export const SearchResults = memo(SearchResultsView);

const keyOf = (k: SearchCard) => k.id;

const styles = StyleSheet.create({
  fill: { flex: 1 },
  hint: { textAlign: 'center', marginTop: 40, fontSize: 14 },
  recent: { fontSize: 11, fontWeight: '700', letterSpacing: 1, marginBottom: 8 },
  historyRow: { flexDirection: 'row', alignItems: 'center', gap: 8, paddingVertical: 8 },
});
