// Search across every project: the cards are loaded once per visit and filtered in memory.
import { useCallback, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import AsyncStorage from '@react-native-async-storage/async-storage';
import { ActivityIndicator, Pressable, StyleSheet, TextInput, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../session/theme';
import { HISTORY_KEY, labelChoices, parseHistory, prepareSearch, pushHistory, type SearchCard } from '../../lib/cards/search';
import type { Project } from '../../lib/records';
import { CardDetail } from '../card-detail/CardDetail';
import { useSheetHost } from '../cards/useSheetHost';
import { LabelChips, ProjectChips } from './SearchFilters';
import { SearchResults } from './SearchResults';
import { useSearchCards } from '../../queries/search';
import { usePictureAccess } from '../../queries/session';

const EMPTY: SearchCard[] = [];
const NO_PROJECTS: Project[] = [];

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
  // For the card sheet, which fetches with them.
  const { serverUrl, token } = usePictureAccess();

  const [query, setQuery] = useState('');
  const [history, setHistory] = useState<string[]>([]);
  const [projectName, setProjectName] = useState<string | null>(null);
  const [labelId, setLabelId] = useState<string | null>(null);
  const loaded = useRef(false);

  const { data, loading, load, onCardUpdated, onCardDeleted } = useSearchCards();
  const { sheetCard, expandAnim, openCard, closeSheet } = useSheetHost<SearchCard>();

  useFocusEffect(
    useCallback(() => {
      void readHistory().then(setHistory);
      // Once per visit; a failed load is tried again at the next focus.
      if (!loaded.current) void load().then((ok) => ok && (loaded.current = true));
    }, [load]),
  );

  const cards = data?.cards ?? EMPTY;
  const projects = data?.projects ?? NO_PROJECTS;
  const labels = useMemo(() => {
    prepareSearch(cards);
    return labelChoices(cards);
  }, [cards]);
  const filter = useMemo(() => ({ query, projectName, labelId }), [query, projectName, labelId]);

  const pressProject = useCallback((name: string | null) => setProjectName((n) => (name === null || n === name ? null : name)), []);
  const pressLabel = useCallback((id: string) => setLabelId((l) => (l === id ? null : id)), []);
  const emptyTexts = useMemo(
    () => ({ noResults: t('search.noResults'), recentSearches: t('search.recentSearches'), typeToSearch: t('search.typeToSearch') }),
    [t],
  );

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
      <ProjectChips projects={projects} selected={projectName} allLabel={t('search.all')} colors={c} onPress={pressProject} />
      {labels.length > 0 && <LabelChips labels={labels} selected={labelId} colors={c} onPress={pressLabel} />}
      <SearchResults cards={cards} filter={filter} history={history} colors={c} texts={emptyTexts} onOpen={openCard} onPickHistory={setQuery} />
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

export { SearchScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 8, paddingHorizontal: 16, paddingBottom: 10, borderBottomWidth: 1 },
  field: { flex: 1, height: 40, borderRadius: 10, paddingHorizontal: 12, fontSize: 15 },
});
