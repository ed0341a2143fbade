// The task board: the current project's cards in GTD columns, one page per column, and the card
// sheet over them. This frame composes the project choice, the board's data, the pages, quick add,
// the rename and filter dialogs and the sheet.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef } from 'react';
import { ScrollView, StyleSheet, View, useWindowDimensions } from 'react-native';
import { useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { bandeauLectureSeule } from '../../lib/cotisation';
import { useColors } from '../../session/theme';
import { useReducedMotion } from '../../lib/useReducedMotion';
import { shownColumnName } from '../../lib/records';
import { buildPages, RENAME_HINT_KEYS } from '../../lib/board/columns';
import { useBoard } from '../../queries/board';
import { useProjectChoice } from '../../queries/projectChoice';
import { useProjectStore } from '../../stores/project';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { BoardHeader } from './BoardHeader';
import { AddTaskButton, BoardMain } from './BoardParts';
import { useBoardQuickAdd } from './BoardQuickAdd';
import { BoardSheet } from './BoardSheet';
import { FilterSheet } from './FilterSheet';
import { RenameDialog } from './RenameDialog';
import { TabStrip } from './TabStrip';
import { useBoardFilter } from './useBoardFilter';
import { useBoardReloads } from './useBoardReloads';
import { useBoardSheet } from './useBoardSheet';
import { useColumnKeys } from './useColumnKeys';
import { useColumnRename } from './useColumnRename';
import { useFirstPage } from './useFirstPage';
import { usePaging } from './usePaging';
import { usePictureAccess } from '../../queries/session';

export default function TasksScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const tr = t as unknown as (k: string, o?: Record<string, unknown>) => string;
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const { width } = useWindowDimensions();
  const reduced = useReducedMotion();

  // For the sheet and the pictures, which fetch with them.
  const { serverUrl, token } = usePictureAccess();
  const currentProjectId = useProjectStore((s) => s.currentProjectId);
  const currentProjectName = useProjectStore((s) => s.currentProjectName);
  const pendingCardId = useProjectStore((s) => s.pendingCardId);
  const refreshKey = useProjectStore((s) => s.refreshKey);

  // Data. Drawn in the background, in slices between frames: a large board's first render would
  // otherwise hold the page for a long frame. Until the slices of another project's board are
  // done, the spinner shows, not the board left.
  const { board: heldBoard, loading, reload, reloadColumn, postCard, onCardUpdated, onCardDeleted, renameHeldColumn } = useBoard(currentProjectId);
  const drawnBoard = useDeferredValue(heldBoard);
  const board = drawnBoard && drawnBoard.projectId === currentProjectId ? drawnBoard : null;
  useProjectChoice(!!serverUrl && !!token, t('tasks.preferredProjectDeleted'));
  const { refreshing, pullRefresh } = useBoardReloads(reload, refreshKey);
  const columns = useMemo(() => board?.columns ?? [], [board]);
  const labels = useMemo(() => board?.labels ?? [], [board]);
  const readOnly = board?.readOnly ?? false;

  const filter = useBoardFilter(currentProjectId);
  const pages = useMemo(() => buildPages(columns, filter.filter), [columns, filter.filter]);
  const names = useMemo(() => pages.map((p) => shownColumnName(p.column, tr)), [pages, tr]);
  const pagesRef = useRef(pages);
  pagesRef.current = pages;

  // Pages.
  const pager = useRef<ScrollView>(null);
  const strip = useRef<ScrollView>(null);
  const { pageIndex, indexRef, setPageIndex, goToPage, onPagerScroll, onUserScroll, resetPage } = usePaging(width, pager, strip);
  const quick = useBoardQuickAdd({ columns, labels, postCard, reload, reloadColumn, pages: pagesRef, pageIndex: indexRef, width, colors: c, t: tr });
  const rename = useColumnRename({ projectId: currentProjectId, pages: pagesRef, readOnly, renameHeldColumn, tr });
  const sheet = useBoardSheet(columns, pendingCardId, reduced);
  const screen = useRef<View>(null);
  useColumnKeys(screen, pagesRef, indexRef, pageIndex, goToPage);

  // Another project: no open row, its pages from the first.
  const { closeRow } = quick;
  useEffect(() => {
    closeRow();
    resetPage();
  }, [currentProjectId, closeRow, resetPage]);
  useEffect(() => {
    if (pages.length > 0 && pageIndex > pages.length - 1) setPageIndex(pages.length - 1);
  }, [pages.length, pageIndex, setPageIndex]);
  useFirstPage(!!board, currentProjectId, pagesRef, goToPage);

  const toProjects = useCallback(() => router.push('/(app)/(tabs)/projects'), [router]);
  const toSearch = useCallback(() => router.push('/(app)/(tabs)/search'), [router]);
  const toArchives = useCallback(() => router.push('/(app)/archives'), [router]);
  const toSettings = useCallback(() => router.push('/(app)/project-settings'), [router]);
  const needRefetch = useCallback(() => void reload(), [reload]);
  const banner = board ? bandeauLectureSeule({ read_only: board.readOnly }, board.owner) : null;

  return (
    <View ref={screen} style={[styles.fill, { backgroundColor: c.bg }]} testID="tasks-screen">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border, backgroundColor: c.bg }]}>
        <BoardHeader
          colors={c}
          t={tr}
          projectId={currentProjectId}
          projectName={currentProjectName}
          filterCount={filter.count}
          onProjects={toProjects}
          onSearch={toSearch}
          onArchives={toArchives}
          onFilter={filter.show}
          onSettings={toSettings}
        />
        <TabStrip ref={strip} pages={pages} names={names} index={pageIndex} colors={c} onPress={goToPage} onLongPress={rename.start} />
      </View>
      {banner && <ReadOnlyBanner variante={banner} />}
      <View style={styles.fill}>
        <BoardMain
          ref={pager}
          projectId={currentProjectId}
          loaded={!!board}
          loading={loading}
          pages={pages}
          pageIndex={pageIndex}
          width={width}
          refreshing={refreshing}
          onRefresh={pullRefresh}
          colors={c}
          t={tr}
          serverUrl={serverUrl}
          token={token}
          onOpen={sheet.open}
          quickAddFor={quick.rowFor}
          onScroll={onPagerScroll}
          onUserScroll={onUserScroll}
        />
      </View>
      {!!currentProjectId && <AddTaskButton readOnly={readOnly} bottomInset={insets.bottom} colors={c} t={tr} onPress={quick.openOnPage} />}
      <FilterSheet
        visible={filter.visible}
        colors={c}
        t={tr}
        labels={labels}
        members={board?.members ?? []}
        labelIds={filter.filter.labelIds}
        memberIds={filter.filter.memberIds}
        serverUrl={serverUrl}
        token={token}
        bottomInset={insets.bottom}
        onToggleLabel={filter.toggleLabel}
        onToggleMember={filter.toggleMember}
        onClear={filter.clear}
        onClose={filter.hide}
      />
      <RenameDialog
        visible={!!rename.target}
        initial={rename.target?.initial ?? ''}
        hint={rename.target && RENAME_HINT_KEYS[rename.target.type] ? t(RENAME_HINT_KEYS[rename.target.type]) : null}
        colors={c}
        t={tr}
        busy={rename.busy}
        onCancel={rename.cancel}
        onConfirm={(text) => void rename.confirm(text)}
        onChangeText={rename.onChangeText}
      />
      <BoardSheet
        card={sheet.card}
        expandAnim={sheet.expandAnim}
        token={token}
        serverUrl={serverUrl}
        projectId={currentProjectId ?? ''}
        insets={insets}
        onClose={sheet.close}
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
});
