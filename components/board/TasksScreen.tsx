// The task board: the current project's cards in GTD columns, one page per column, and the card
// sheet over them. This frame composes the project choice, the board's data, the pages and quick add.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Animated, Pressable, ScrollView, StyleSheet, Text, View, useWindowDimensions } from 'react-native';
import { useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { isOutcomeUnknown } from '../../lib/api';
import { bandeauLectureSeule } from '../../lib/cotisation';
import { notify } from '../../lib/dialogs';
import { codeCotisationDe } from '../../lib/refusal';
import { useColors } from '../../lib/theme';
import { showToast } from '../../lib/toast';
import { useReducedMotion } from '../../lib/useReducedMotion';
import { paths, shownColumnName, type Card } from '../../lib/records';
import { buildPages, findCard, firstPageJump, RENAME_HINT_KEYS } from '../../lib/board/columns';
import { toggleInSet } from '../../lib/board/filter';
import { useAuthStore } from '../../stores/auth';
import { useProjectStore } from '../../stores/project';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { errorText } from '../card-detail/CardDetail';
import { BoardHeader } from './BoardHeader';
import { emptyPageTextStyles } from './BoardPage';
import { BoardPager } from './BoardPager';
import { BoardSheet } from './BoardSheet';
import { AiTaskButton, useAiTaskDrafting } from './AiTaskButton';
import { FilterSheet } from './FilterSheet';
import { QuickAddRow } from './QuickAddRow';
import { RenameDialog } from './RenameDialog';
import { TabStrip, tabTextStyles } from './TabStrip';
import { TextPrimer } from './TextPrimer';
import { tileTextStyles } from './CardTile';
import { useBoard } from './useBoard';
import { useBoardReloads } from './useBoardReloads';
import { usePaging } from './usePaging';
import { useProjectChoice } from './useProjectChoice';
import { useQuickAdd } from './useQuickAdd';

const BOARD_TEXT_STYLES = [...tileTextStyles, ...tabTextStyles, ...emptyPageTextStyles];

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

  // ---- data ----------------------------------------------------------------------------------
  const { board: heldBoard, loading, api, reload, reloadColumn, onCardUpdated, onCardDeleted, renameHeldColumn } = useBoard(serverUrl, token, userId, currentProjectId);
  // Drawn in the background, in slices between frames: a large board's first render would
  // otherwise hold the page for a long frame. Until the slices of another project's board are
  // done, the spinner shows, not the board left.
  const drawnBoard = useDeferredValue(heldBoard);
  const board = drawnBoard && drawnBoard.projectId === currentProjectId ? drawnBoard : null;
  useProjectChoice(api, !!serverUrl && !!token, t('tasks.preferredProjectDeleted'));
  const { refreshing, pullRefresh } = useBoardReloads(reload, refreshKey);
  const columns = useMemo(() => board?.columns ?? [], [board]);
  const readOnly = board?.readOnly ?? false;

  const [labelIds, setLabelIds] = useState<ReadonlySet<string>>(new Set());
  const [memberIds, setMemberIds] = useState<ReadonlySet<string>>(new Set());
  const [filterVisible, setFilterVisible] = useState(false);
  const filter = useMemo(() => ({ labelIds, memberIds }), [labelIds, memberIds]);
  const pages = useMemo(() => buildPages(columns, filter), [columns, filter]);
  const names = useMemo(() => pages.map((p) => shownColumnName(p.column, tr)), [pages, tr]);
  const pagesRef = useRef(pages);
  pagesRef.current = pages;

  // ---- pages ---------------------------------------------------------------------------------
  const pager = useRef<ScrollView>(null);
  const strip = useRef<ScrollView>(null);
  const { pageIndex, indexRef, setPageIndex, goToPage, onPagerScroll, onUserScroll, resetPage } = usePaging(width, pager, strip);

  const quick = useQuickAdd({ columns, api, reload, reloadColumn });
  const [renaming, setRenaming] = useState<{ columnId: string; type: string; initial: string } | null>(null);
  const [renameBusy, setRenameBusy] = useState(false);

  const [sheetCard, setSheetCard] = useState<Card | null>(null);
  const expandAnim = useRef(new Animated.Value(0)).current;
  const firstPageFor = useRef<string | null>(null);
  const pendingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Another project: no filter, no open row, its pages from the first.
  const { setColumnId: setQuickFor } = quick;
  useEffect(() => {
    setLabelIds(new Set());
    setMemberIds(new Set());
    setQuickFor(null);
    resetPage();
  }, [currentProjectId, setQuickFor, resetPage]);

  useEffect(() => {
    if (pages.length > 0 && pageIndex > pages.length - 1) setPageIndex(pages.length - 1);
  }, [pages.length, pageIndex, setPageIndex]);

  // First page, once per project, from the columns loaded for it.
  useEffect(() => {
    if (!board || !currentProjectId || firstPageFor.current === currentProjectId) return;
    firstPageFor.current = currentProjectId;
    const jump = firstPageJump(pagesRef.current);
    if (jump === null) return;
    // Kept past this effect: a second load landing within the 50 ms must not cancel the jump.
    jumpTimer.current = setTimeout(() => goToPage(jump), 50);
  }, [board, currentProjectId, goToPage]);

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
  const needRefetch = useCallback(() => void reload(), [reload]);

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
  const readOnlyRef = useRef(readOnly);
  readOnlyRef.current = readOnly;
  const startRename = useCallback(
    (i: number) => {
      const page = pagesRef.current[i];
      if (!page) return;
      if (readOnlyRef.current) {
        showToast(t('cotisation.refusProjetPartage'), 'error');
        return;
      }
      setRenaming({ columnId: page.column.id, type: page.column.type, initial: shownColumnName(page.column, tr) });
    },
    [t, tr],
  );
  const confirmRename = async (text: string) => {
    const target = renaming;
    const name = text.trim();
    if (!target || !name) {
      setRenaming(null);
      return;
    }
    if (readOnly) {
      showToast(t('cotisation.refusProjetPartage'), 'error');
      setRenaming(null);
      return;
    }
    setRenameBusy(true);
    try {
      await api('PATCH', paths.column(target.columnId), { name });
      renameHeldColumn(target.columnId, name);
    } catch (e) {
      // A rename that timed out may have been applied: the project's columns tell.
      if (isOutcomeUnknown(e)) void reload();
      else if (!codeCotisationDe(e)) notify('Erreur', errorText(e));
    } finally {
      setRenameBusy(false);
      setRenaming(null);
    }
  };

  // ---- quick add -----------------------------------------------------------------------------
  // The page chosen (a tab press chooses at once), not the one a scroll animation passes.
  const openQuickAdd = () => {
    const page = pages[indexRef.current];
    if (page) quick.open(page.column.id);
  };
  const aiDraft = useAiTaskDrafting({ api, columns, labels: board?.labels ?? [], closeRow: quick.close, loadBoard: reload });
  const quickAddFor = (columnId: string, cardCount: number) =>
    quick.columnId === columnId ? (
      <QuickAddRow
        ref={quick.field}
        blank={quick.blank}
        width={cardCount === 0 ? width - 40 : undefined}
        colors={c}
        t={tr}
        busy={quick.busy}
        onChangeText={quick.onChangeText}
        onSubmit={() => void quick.submit()}
        onBlurEmpty={quick.close}
        onClose={quick.close}
        actions={
          aiDraft.available ? (
            <AiTaskButton
              blank={quick.blank}
              busy={aiDraft.busy}
              colors={c}
              label={t('cardDetail.generateAI')}
              onPress={() => void aiDraft.draft(quick.read(), quick.columnId, () => quick.field.current?.blur())}
            />
          ) : null
        }
      />
    ) : null;

  // ---- header --------------------------------------------------------------------------------
  const filterCount = labelIds.size + memberIds.size;
  const toProjects = useCallback(() => router.push('/(app)/(tabs)/projects'), [router]);
  const toSearch = useCallback(() => router.push('/(app)/(tabs)/search'), [router]);
  const toArchives = useCallback(() => router.push('/(app)/archives'), [router]);
  const toSettings = useCallback(() => router.push('/(app)/project-settings'), [router]);
  const openFilter = useCallback(() => setFilterVisible(true), []);

  const banner = board ? bandeauLectureSeule({ read_only: board.readOnly }, board.owner) : null;

  const renderMain = () => {
    if (!currentProjectId) {
      return (
        <View style={styles.center}>
          <Text style={[styles.emptyTitle, { color: c.text }]}>{t('tasks.noProject')}</Text>
          <Text style={{ color: c.textMuted, fontSize: 14 }}>{t('tasks.goToProjects')}</Text>
        </View>
      );
    }
    if (!board) {
      return (
        <View style={styles.center}>
          {loading && <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingEllipsis')} />}
          <TextPrimer styles={BOARD_TEXT_STYLES} />
        </View>
      );
    }
    return (
      <BoardPager
        ref={pager}
        pages={pages}
        pageIndex={pageIndex}
        width={width}
        refreshing={refreshing}
        onRefresh={pullRefresh}
        colors={c}
        serverUrl={serverUrl}
        token={token}
        onOpen={openCard}
        quickAddFor={quickAddFor}
        emptyTitle={t('tasks.nothingHere')}
        emptyBody={t('tasks.wellDone')}
        onScroll={onPagerScroll}
        onUserScroll={onUserScroll}
      />
    );
  };

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="tasks-screen">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border, backgroundColor: c.bg }]}>
        <BoardHeader
          colors={c}
          t={tr}
          projectId={currentProjectId}
          projectName={currentProjectName}
          filterCount={filterCount}
          onProjects={toProjects}
          onSearch={toSearch}
          onArchives={toArchives}
          onFilter={openFilter}
          onSettings={toSettings}
        />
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
        labels={board?.labels ?? []}
        members={board?.members ?? []}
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
        busy={renameBusy}
        onCancel={() => setRenaming(null)}
        onConfirm={(text) => void confirmRename(text)}
      />
      <BoardSheet
        card={sheetCard}
        expandAnim={expandAnim}
        token={token}
        serverUrl={serverUrl}
        projectId={currentProjectId ?? ''}
        insets={insets}
        onClose={closeSheet}
        onCardUpdated={onCardUpdated}
        onCardDeleted={onCardDeleted}
        onNeedRefetch={needRefetch}
      />
    </View>
  );
}

export { TasksScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { borderBottomWidth: 1 },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: 6 },
  emptyTitle: { fontSize: 16, fontWeight: '700' },
  fab: { position: 'absolute', right: 20, width: 52, height: 52, borderRadius: 26, alignItems: 'center', justifyContent: 'center' },
});
