// Search across every project: the cards are loaded once per visit and filtered in memory.
import { useCallback, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import AsyncStorage from '@react-native-async-storage/async-storage';
import { ActivityIndicator, FlatList, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../lib/theme';
import { HISTORY_KEY, labelChoices, matchCards, parseHistory, pushHistory, searchActive, type SearchCard } from '../../lib/cards/search';
import { useAuthStore } from '../../stores/auth';
import { CardDetail } from '../card-detail/CardDetail';
import { useSheetHost } from '../cards/useSheetHost';
import { SearchResult } from './SearchResult';
import { useSearchCards } from './useSearchCards';

const EMPTY: SearchCard[] = [];

async function readHistory(): Promise<string[]> {
  try {
    return parseHistory(await AsyncStorage.getItem(HISTORY_KEY));
  } catch {
    return [];
  }
}

export default function SearchScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const token = useAuthStore((s) => s.token) ?? '';
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';

  const [query, setQuery] = useState('');
  const [history, setHistory] = useState<string[]>([]);
  const [projectName, setProjectName] = useState<string | null>(null);
  const [labelId, setLabelId] = useState<string | null>(null);
  const loaded = useRef(false);

  const { data, loading, load, onCardUpdated, onCardDeleted } = useSearchCards(serverUrl, token);
  const { sheetCard, expandAnim, openCard, closeSheet } = useSheetHost<SearchCard>();

  useFocusEffect(
    useCallback(() => {
      void readHistory().then(setHistory);
      // Once per visit; a failed load is tried again at the next focus.
      if (!loaded.current) void load().then((ok) => ok && (loaded.current = true));
    }, [load]),
  );

  const cards = data?.cards ?? EMPTY;
  const projects = data?.projects ?? [];
  const labels = useMemo(() => labelChoices(cards), [cards]);
  const filter = useMemo(() => ({ query, projectName, labelId }), [query, projectName, labelId]);
  const active = searchActive(filter);
  const results = useMemo(() => matchCards(cards, filter), [cards, filter]);

  const renderResult = useCallback(({ item }: { item: SearchCard }) => <SearchResult card={item} colors={c} onOpen={openCard} />, [c, openCard]);
  const Separator = useMemo(() => () => <View style={[styles.divider, { backgroundColor: c.divider }]} />, [c]);

  const saveQuery = async () => {
    const q = query.trim();
    if (!q) return;
    const next = pushHistory(await readHistory(), q);
    setHistory(next);
    try {
      await AsyncStorage.setItem(HISTORY_KEY, JSON.stringify(next));
    } catch {
      // Ignored: the history is a convenience.
    }
  };

  const chip = (key: string, label: string, selected: boolean, onPress: () => void) => (
    <Pressable
      key={key}
      onPress={onPress}
      accessibilityRole="button"
      accessibilityState={{ selected }}
      aria-selected={selected}
      style={[styles.chip, { borderColor: selected ? c.brand : c.border, backgroundColor: selected ? c.dangerBg : c.surface }]}
      testID={'project-chip-' + key}
    >
      <Text style={[styles.chipText, { color: selected ? c.brand : c.textMuted }]}>{label}</Text>
    </Pressable>
  );

  const renderEmpty = () => {
    if (active) return <Text style={[styles.hint, { color: c.textMuted }]}>{t('search.noResults')}</Text>;
    if (history.length > 0) {
      return (
        <View style={{ padding: 20 }} testID="search-history">
          <Text style={[styles.recent, { color: c.textMuted }]}>{t('search.recentSearches')}</Text>
          {history.map((h) => (
            <Pressable key={h} onPress={() => setQuery(h)} accessibilityRole="button" style={styles.historyRow}>
              <Feather name="clock" size={13} color={c.textMuted} />
              <Text style={{ color: c.text, fontSize: 14 }}>{h}</Text>
            </Pressable>
          ))}
        </View>
      );
    }
    return <Text style={[styles.hint, { color: c.textMuted }]}>{t('search.typeToSearch')}</Text>;
  };

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="search-screen">
      <View style={[styles.header, { paddingTop: insets.top + 12, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} accessibilityRole="button" accessibilityLabel={t('a11y.back')} hitSlop={8}>
          <Feather name="arrow-left" size={22} color={c.text} />
        </Pressable>
        <TextInput
          autoFocus
          value={query}
          onChangeText={setQuery}
          onSubmitEditing={() => void saveQuery()}
          placeholder={t('search.placeholder')}
          placeholderTextColor={c.placeholder}
          accessibilityLabel={t('a11y.searchCards')}
          returnKeyType="search"
          clearButtonMode="while-editing"
          autoCorrect={false}
          style={[styles.field, { backgroundColor: c.surfaceAlt, color: c.text }]}
          testID="search-field"
        />
        {loading && <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loading')} />}
      </View>
      <View style={[styles.filterRow, { borderBottomColor: c.divider }]}>
        <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.chips}>
          {chip('all', t('search.all'), projectName === null, () => setProjectName(null))}
          {projects.map((p) => chip(p.id, p.name, projectName === p.name, () => setProjectName((n) => (n === p.name ? null : p.name))))}
        </ScrollView>
      </View>
      {labels.length > 0 && (
        <View style={[styles.filterRow, { borderBottomColor: c.divider }]}>
          <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.chips}>
            {labels.map((l) => {
              const selected = labelId === l.id;
              return (
                <Pressable
                  key={l.id}
                  onPress={() => setLabelId((id) => (id === l.id ? null : l.id))}
                  accessibilityRole="button"
                  accessibilityLabel={l.name}
                  accessibilityState={{ selected }}
                  aria-selected={selected}
                  style={[styles.chip, styles.labelChip, { borderColor: l.color + '88', backgroundColor: selected ? l.color + '22' : 'transparent' }]}
                  testID={'label-chip-' + l.id}
                >
                  <View style={[styles.dot, { backgroundColor: l.color }]} />
                  <Text style={[styles.chipText, { color: l.color }]}>{l.name}</Text>
                </Pressable>
              );
            })}
          </ScrollView>
        </View>
      )}
      {results.length === 0 ? (
        <View style={styles.fill}>{renderEmpty()}</View>
      ) : (
        <FlatList
          style={styles.fill}
          data={results}
          keyExtractor={keyOf}
          renderItem={renderResult}
          ItemSeparatorComponent={Separator}
          initialNumToRender={12}
          maxToRenderPerBatch={12}
          windowSize={5}
          keyboardShouldPersistTaps="handled"
          testID="search-results"
        />
      )}
      <CardDetail
        card={sheetCard}
        expandAnim={expandAnim}
        token={token}
        serverUrl={serverUrl}
        projectId={sheetCard?.project_id ?? ''}
        insets={insets}
        onClose={closeSheet}
        onCardUpdated={onCardUpdated}
        onCardDeleted={onCardDeleted}
        onNeedRefetch={() => void load()}
      />
    </View>
  );
}

const keyOf = (k: SearchCard) => k.id;

export { SearchScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 8, paddingHorizontal: 16, paddingBottom: 10, borderBottomWidth: 1 },
  field: { flex: 1, height: 40, borderRadius: 10, paddingHorizontal: 12, fontSize: 15 },
  filterRow: { height: 48, borderBottomWidth: 1, justifyContent: 'center' },
  chips: { paddingHorizontal: 16, gap: 8, alignItems: 'center' },
  chip: { borderRadius: 16, borderWidth: 1.5, paddingHorizontal: 12, paddingVertical: 5 },
  labelChip: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  chipText: { fontSize: 12, fontWeight: '600' },
  dot: { width: 7, height: 7, borderRadius: 4 },
  hint: { textAlign: 'center', marginTop: 40, fontSize: 14 },
  recent: { fontSize: 11, fontWeight: '700', letterSpacing: 1, marginBottom: 8 },
  historyRow: { flexDirection: 'row', alignItems: 'center', gap: 8, paddingVertical: 8 },
  divider: { height: 1, marginLeft: 20 },
});
