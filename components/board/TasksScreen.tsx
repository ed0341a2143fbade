// The task board: the current project's cards in GTD columns, one page per column, and the card
// sheet over them.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import {
  ActivityIndicator,
  Animated,
  Image,
  Pressable,
  ScrollView,
  StyleSheet,
  Text,
  TextInput,
  View,
  useWindowDimensions,
  type NativeScrollEvent,
  type NativeSyntheticEvent,
} from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { bandeauLectureSeule } from '../../lib/cotisation';
import { notify } from '../../lib/dialogs';
import { codeCotisationDe } from '../../lib/refusal';
import { useColors } from '../../lib/theme';
import { showToast } from '../../lib/toast';
import { useReducedMotion } from '../../lib/useReducedMotion';
import { paths, shownColumnName, type Card, type Project } from '../../lib/records';
import { buildPages, findCard, firstPageJump, pageAtOffset, RENAME_HINT_KEYS, tabStripOffset } from '../../lib/board/columns';
import { toggleInSet } from '../../lib/board/filter';
import { chooseProject } from '../../lib/board/projectChoice';
import { useAuthStore } from '../../stores/auth';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore } from '../../stores/project';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { CardDetail, errorText } from '../card-detail/CardDetail';
import { AiTaskButton, useAiTaskDrafting } from './AiTaskButton';
import { BoardPage } from './BoardPage';
import { FilterSheet } from './FilterSheet';
import { QuickAddRow } from './QuickAddRow';
import { RenameDialog } from './RenameDialog';
import { TabStrip } from './TabStrip';
import { useBoard } from './useBoard';

const appIcon = require('../../assets/icon.png');

export default function TasksScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const tr = t as unknown as (k: string, o?: Record<string, unknown>) => string;
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const { width } = useWindowDimensions();
  const reduced = useReducedMotion();

  const token = useAuthStore((s) => s.token) ?? '';
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const currentProjectId = useProjectStore((s) => s.currentProjectId);
  const currentProjectName = useProjectStore((s) => s.currentProjectName);
  const pendingCardId = useProjectStore((s) => s.pendingCardId);
  const refreshKey = useProjectStore((s) => s.refreshKey);

  const { board, loading, api, loadBoard, onCardUpdated, onCardDeleted, renameHeldColumn } = useBoard(serverUrl, token, userId);
  // Only what was loaded for the current project counts as held.
  const held = board.projectId !== null && board.projectId === currentProjectId ? board : null;
  const columns = held?.columns ?? [];
  const readOnly = held?.readOnly ?? false;

  const [labelIds, setLabelIds] = useState<ReadonlySet<string>>(new Set());
  const [memberIds, setMemberIds] = useState<ReadonlySet<string>>(new Set());
  const [filterVisible, setFilterVisible] = useState(false);
  const filter = useMemo(() => ({ labelIds, memberIds }), [labelIds, memberIds]);
  const pages = useMemo(() => buildPages(columns, filter), [columns, filter]);
  const names = useMemo(() => pages.map((p) => shownColumnName(p.column, tr)), [pages, tr]);

  const [pageIndex, setPageIndex] = useState(0);
  const pageRef = useRef(0);
  pageRef.current = pageIndex;
  const pager = useRef<ScrollView>(null);
  const strip = useRef<ScrollView>(null);
  const restTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const [refreshing, setRefreshing] = useState(false);
  const [quickFor, setQuickFor] = useState<string | null>(null);
  const [quickText, setQuickText] = useState('');
  const quickField = useRef<TextInput>(null);
  const [renaming, setRenaming] = useState<{ columnId: string; type: string; initial: string } | null>(null);

  const [sheetCard, setSheetCard] = useState<Card | null>(null);
  const expandAnim = useRef(new Animated.Value(0)).current;
  const firstPageFor = useRef<string | null>(null);
  const choiceDone = useRef(false);
  const pendingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // ---- project choice, once per mount --------------------------------------------------------
  useEffect(() => {
    // Only with a session at mount; a session that appears later waits for the next mount.
    if (choiceDone.current) return;
    choiceDone.current = true;
    if (!serverUrl || !token) return;
    (async () => {
      try {
        const [projects, prefs] = await Promise.all([
          api<Project[]>('GET', paths.projects()),
          api<Record<string, unknown>>('GET', paths.myPrefs(), undefined, { silent: true }).catch(() => ({})),
        ]);
        if (!Array.isArray(projects)) return;
        const store = useProjectStore.getState();
        const { chosen, preferredMissing } = chooseProject(projects, (prefs as Record<string, unknown> | null)?.preferredProjectId, store.currentProjectId);
        if (preferredMissing) {
          api('PATCH', paths.myPrefs(), { preferredProjectId: '' }, { silent: true }).catch(() => undefined);
          usePrefsStore.getState().setLocal({ preferredProjectId: '' });
          showToast(t('tasks.preferredProjectDeleted'), 'error');
        }
        if (chosen && chosen.id !== store.currentProjectId) {
          store.setCurrentProject(chosen.id, chosen.name, chosen.owner_type as any, chosen.owner_id);
        }
      } catch {
        // Silent: the call function's toasts apply.
      }
    })();
  }, [api, serverUrl, token, t]);

  // ---- reloads -------------------------------------------------------------------------------
  useEffect(() => {
    setLabelIds(new Set());
    setMemberIds(new Set());
    setQuickFor(null);
    // The pages are drawn afresh for another project, from its first page.
    setPageIndex(0);
    if (currentProjectId) void loadBoard();
  }, [currentProjectId, loadBoard]);

  useFocusEffect(
    useCallback(() => {
      void loadBoard();
    }, [loadBoard]),
  );

  useEffect(() => {
    if (refreshKey > 0) void loadBoard();
  }, [refreshKey, loadBoard]);

  const pullRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      await loadBoard();
    } finally {
      setRefreshing(false);
    }
  }, [loadBoard]);

  // ---- paging --------------------------------------------------------------------------------
  const scrollStrip = useCallback((i: number) => strip.current?.scrollTo({ x: tabStripOffset(i, width), animated: true }), [width]);
  const goToPage = useCallback(
    (i: number) => {
      pager.current?.scrollTo({ x: i * width, animated: true });
      scrollStrip(i);
      setPageIndex(i);
    },
    [scrollStrip, width],
  );

  const onPagerScroll = (e: NativeSyntheticEvent<NativeScrollEvent>) => {
    const x = e.nativeEvent.contentOffset.x;
    if (restTimer.current) clearTimeout(restTimer.current);
    restTimer.current = setTimeout(() => {
      const i = pageAtOffset(x, width);
      if (i !== pageRef.current) {
        setPageIndex(i);
        scrollStrip(i);
      }
    }, 120);
  };

  useEffect(() => {
    if (pages.length > 0 && pageIndex > pages.length - 1) setPageIndex(pages.length - 1);
  }, [pages.length, pageIndex]);

  // First page, once per project, from the columns loaded for it.
  useEffect(() => {
    if (!held || !currentProjectId || firstPageFor.current === currentProjectId) return;
    firstPageFor.current = currentProjectId;
    const jump = firstPageJump(pages);
    if (jump === null) return;
    // Kept past this effect: a second load landing within the 50 ms must not cancel the jump.
    jumpTimer.current = setTimeout(() => goToPage(jump), 50);
    // Runs when a set of columns for the current project arrives.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [held, currentProjectId]);

  // ---- the sheet -----------------------------------------------------------------------------
  const openCard = useCallback(
    (card: Card) => {
      setSheetCard(card);
      expandAnim.setValue(0);
      if (reduced) Animated.timing(expandAnim, { toValue: 1, duration: 0, useNativeDriver: false }).start();
      else Animated.spring(expandAnim, { toValue: 1, tension: 65, friction: 11, useNativeDriver: false }).start();
    },
    [expandAnim, reduced],
  );
  const closeSheet = useCallback(() => {
    Animated.timing(expandAnim, { toValue: 0, duration: reduced ? 0 : 160, useNativeDriver: false }).start(() => setSheetCard(null));
  }, [expandAnim, reduced]);

  // The pending card, looked up only among the columns loaded for the current project.
  useEffect(() => {
    if (!pendingCardId || columns.length === 0) return;
    const card = findCard(columns, pendingCardId);
    if (!card) return;
    useProjectStore.getState().setPendingCard(null);
    // Not tied to this effect: clearing the pending id re-runs it, and the opening must survive that.
    pendingTimer.current = setTimeout(() => openCard(card), 300);
  }, [pendingCardId, columns, openCard]);
  useEffect(
    () => () => {
      if (pendingTimer.current) clearTimeout(pendingTimer.current);
      if (jumpTimer.current) clearTimeout(jumpTimer.current);
    },
    [],
  );

  // ---- rename --------------------------------------------------------------------------------
  const startRename = (i: number) => {
    const page = pages[i];
    if (!page) return;
    if (readOnly) {
      showToast(t('cotisation.refusProjetPartage'), 'error');
      return;
    }
    setRenaming({ columnId: page.column.id, type: page.column.type, initial: shownColumnName(page.column, tr) });
  };
  const confirmRename = async (text: string) => {
    const target = renaming;
    setRenaming(null);
    const name = text.trim();
    if (!target || !name) return;
    if (readOnly) {
      showToast(t('cotisation.refusProjetPartage'), 'error');
      return;
    }
    try {
      await api('PATCH', paths.column(target.columnId), { name });
      renameHeldColumn(target.columnId, name);
    } catch (e) {
      if (!codeCotisationDe(e)) notify('Erreur', errorText(e));
    }
  };

  // ---- quick add -----------------------------------------------------------------------------
  const openQuickAdd = () => {
    const page = pages[pageIndex];
    if (!page) return;
    setQuickText('');
    setQuickFor(page.column.id);
  };
  const closeQuickAdd = () => {
    setQuickFor(null);
    setQuickText('');
  };
  const aiDraft = useAiTaskDrafting({ api, columns, labels: held?.labels ?? [], closeRow: closeQuickAdd, loadBoard });
  const submitQuickAdd = async () => {
    const title = quickText.trim();
    if (!title) {
      closeQuickAdd();
      return;
    }
    const column = columns.find((k) => k.id === quickFor);
    if (!column) return;
    quickField.current?.blur();
    closeQuickAdd();
    try {
      await api('POST', paths.columnCards(column.id), { title });
      void loadBoard();
    } catch (e) {
      if (codeCotisationDe(e)) {
        setQuickText(title);
        setQuickFor(column.id);
        void loadBoard();
      }
    }
  };

  const banner = held ? bandeauLectureSeule({ read_only: held.readOnly }, held.owner) : null;
  const filterCount = labelIds.size + memberIds.size;
  const pageWidth = width;

  const renderQuickAdd = (columnId: string, w?: number) =>
    quickFor === columnId ? (
      <QuickAddRow
        ref={quickField}
        text={quickText}
        width={w}
        colors={c}
        t={tr}
        onChangeText={setQuickText}
        onSubmit={() => void submitQuickAdd()}
        onBlurEmpty={closeQuickAdd}
        onClose={closeQuickAdd}
        aiButton={
          aiDraft.available ? (
            <AiTaskButton
              text={quickText}
              busy={aiDraft.busy}
              colors={c}
              label={t('cardDetail.generateAI')}
              onPress={() => void aiDraft.draft(quickText, quickFor, () => quickField.current?.blur())}
            />
          ) : null
        }
      />
    ) : null;

  const renderMain = () => {
    if (!currentProjectId) {
      return (
        <View style={styles.center}>
          <Text style={[styles.emptyTitle, { color: c.text }]}>{t('tasks.noProject')}</Text>
          <Text style={{ color: c.textMuted, fontSize: 14 }}>{t('tasks.goToProjects')}</Text>
        </View>
      );
    }
    if (!held) {
      return (
        <View style={styles.center}>
          {loading && <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingEllipsis')} />}
        </View>
      );
    }
    return (
      <ScrollView
        ref={pager}
        horizontal
        pagingEnabled
        showsHorizontalScrollIndicator={false}
        // No throttle: the pager reports when a scroll starts and when it comes to rest.
        onScroll={onPagerScroll}
        style={{ flex: 1 }}
        testID="board-pages"
      >
        {pages.map((page) => (
          <BoardPage
            key={page.column.id}
            page={page}
            width={pageWidth}
            refreshing={refreshing}
            onRefresh={pullRefresh}
            colors={c}
            serverUrl={serverUrl}
            token={token}
            onOpen={openCard}
            quickAdd={renderQuickAdd(page.column.id, page.cards.length === 0 ? width - 40 : undefined)}
            emptyTitle={t('tasks.nothingHere')}
            emptyBody={t('tasks.wellDone')}
          />
        ))}
      </ScrollView>
    );
  };

  const roundButton = (glyph: string, label: string, onPress: () => void, extra?: object, testID?: string) => (
    <Pressable onPress={onPress} accessibilityRole="button" accessibilityLabel={label} style={[styles.round, { backgroundColor: c.brand }, extra]} testID={testID}>
      <Feather name={glyph as any} size={14} color="#fff" />
    </Pressable>
  );

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="tasks-screen">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border, backgroundColor: c.bg }]}>
        <View style={styles.headRow}>
          <Image source={appIcon} style={styles.logo} accessibilityElementsHidden importantForAccessibility="no-hide-descendants" />
          <Pressable
            onPress={() => router.push('/(app)/(tabs)/projects')}
            accessibilityRole="button"
            accessibilityLabel={currentProjectName ?? 'No project selected'}
            style={[styles.pill, { backgroundColor: c.surfaceAlt }]}
            testID="project-pill"
          >
            <Text style={[styles.pillText, { color: c.text }]} numberOfLines={1}>
              {currentProjectId ? currentProjectName ?? '' : 'Aucun projet'}
            </Text>
            <Feather name="chevron-down" size={14} color={c.textMuted} />
          </Pressable>
          {roundButton('search', t('a11y.search'), () => router.push('/(app)/(tabs)/search'))}
          {roundButton('archive', t('a11y.archives'), () => router.push('/(app)/archives'))}
          <View>
            {roundButton('filter', t('a11y.filter'), () => setFilterVisible(true), filterCount > 0 ? { backgroundColor: c.text } : undefined, 'filter-button')}
            {filterCount > 0 && (
              <View style={[styles.badge, { backgroundColor: c.surface, borderColor: c.brand }]} pointerEvents="none">
                <Text style={{ fontSize: 7, color: c.brand, fontWeight: '700' }} testID="filter-count">
                  {filterCount}
                </Text>
              </View>
            )}
          </View>
          {roundButton('settings', t('a11y.projectSettings'), () => router.push('/(app)/project-settings'))}
        </View>
        <TabStrip ref={strip} pages={pages} names={names} index={pageIndex} colors={c} onPress={goToPage} onLongPress={startRename} />
      </View>
      {banner && <ReadOnlyBanner variante={banner} />}
      <View style={styles.fill}>{renderMain()}</View>
      {!!currentProjectId && (
        <Pressable
          onPress={openQuickAdd}
          disabled={readOnly}
          accessibilityRole="button"
          accessibilityLabel={t('a11y.addTask')}
          accessibilityHint={readOnly ? t('cotisation.lectureSeuleTitre') : undefined}
          style={[styles.fab, { backgroundColor: c.brand, opacity: readOnly ? 0.4 : 1, bottom: 20 + insets.bottom }]}
          testID="add-task"
        >
          <Feather name="plus" size={26} color="#fff" />
        </Pressable>
      )}
      <FilterSheet
        visible={filterVisible}
        colors={c}
        t={tr}
        labels={held?.labels ?? []}
        members={held?.members ?? []}
        labelIds={labelIds}
        memberIds={memberIds}
        serverUrl={serverUrl}
        token={token}
        bottomInset={insets.bottom}
        onToggleLabel={(id) => setLabelIds((s) => toggleInSet(s, id))}
        onToggleMember={(id) => setMemberIds((s) => toggleInSet(s, id))}
        onClear={() => {
          setLabelIds(new Set());
          setMemberIds(new Set());
        }}
        onClose={() => setFilterVisible(false)}
      />
      <RenameDialog
        visible={!!renaming}
        initial={renaming?.initial ?? ''}
        hint={renaming && RENAME_HINT_KEYS[renaming.type] ? t(RENAME_HINT_KEYS[renaming.type]) : null}
        colors={c}
        t={tr}
        onCancel={() => setRenaming(null)}
        onConfirm={(text) => void confirmRename(text)}
      />
      <CardDetail
        card={sheetCard}
        expandAnim={expandAnim}
        token={token}
        serverUrl={serverUrl}
        projectId={currentProjectId ?? ''}
        insets={insets}
        onClose={closeSheet}
        onCardUpdated={onCardUpdated}
        onCardDeleted={onCardDeleted}
        onNeedRefetch={() => void loadBoard()}
      />
    </View>
  );
}

export { TasksScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { borderBottomWidth: 1 },
  headRow: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 24, marginBottom: 14, gap: 10 },
  logo: { width: 28, height: 28, borderRadius: 6 },
  pill: { flex: 1, height: 28, borderRadius: 8, flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', paddingHorizontal: 10 },
  pillText: { fontSize: 13, fontWeight: '700', flexShrink: 1 },
  round: { width: 28, height: 28, borderRadius: 14, alignItems: 'center', justifyContent: 'center' },
  badge: { position: 'absolute', top: -4, right: -4, height: 12, minWidth: 12, borderRadius: 6, borderWidth: 1, alignItems: 'center', justifyContent: 'center', paddingHorizontal: 2 },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: 6 },
  emptyTitle: { fontSize: 16, fontWeight: '700' },
  fab: { position: 'absolute', right: 20, width: 52, height: 52, borderRadius: 26, alignItems: 'center', justifyContent: 'center' },
});
