// The board's named parts below the header: the main area (no project, the first load, the pages)
// and the add button.
import { forwardRef, type ReactNode } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, StyleSheet, Text, View, type NativeScrollEvent, type NativeSyntheticEvent, type ScrollView } from 'react-native';
import { ADD_BUTTON_MARGIN, ADD_BUTTON_SIZE, type Page } from '../../lib/board/columns';
import type { Card } from '../../lib/records';
import type { Palette } from '../../lib/theme';
import { emptyPageTextStyles } from './BoardPage';
import { BoardPager } from './BoardPager';
import { tabTextStyles } from './TabStrip';
import { TextPrimer } from './TextPrimer';
import { tileTextStyles } from './CardTile';

const BOARD_TEXT_STYLES = [...tileTextStyles, ...tabTextStyles, ...emptyPageTextStyles];

export interface BoardMainProps {
  projectId: string | null;
  /** The board loaded for the current project, or null until it is. */
  loaded: boolean;
  loading: boolean;
  pages: Page[];
  pageIndex: number;
  width: number;
  refreshing: boolean;
  onRefresh: () => void | Promise<void>;
  colors: Palette;
  t: (k: string) => string;
  serverUrl: string;
  token: string;
  onOpen: (card: Card) => void;
  quickAddFor: (columnId: string, cardCount: number) => ReactNode;
  onScroll: (e: NativeSyntheticEvent<NativeScrollEvent>) => void;
  onUserScroll: () => void;
}

export const BoardMain = forwardRef<ScrollView, BoardMainProps>(function BoardMain({ projectId, loaded, loading, colors: c, t, ...pager }, ref) {
  if (!projectId) {
    return (
      <View style={styles.center}>
        <Text style={[styles.emptyTitle, { color: c.text }]}>{t('tasks.noProject')}</Text>
        <Text style={{ color: c.textMuted, fontSize: 14 }}>{t('tasks.goToProjects')}</Text>
      </View>
    );
  }
  if (!loaded) {
    return (
      <View style={styles.center}>
        {loading && <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingEllipsis')} />}
        <TextPrimer styles={BOARD_TEXT_STYLES} />
      </View>
    );
  }
  return <BoardPager ref={ref} colors={c} emptyTitle={t('tasks.nothingHere')} emptyBody={t('tasks.wellDone')} {...pager} />;
});

export interface AddTaskButtonProps {
  readOnly: boolean;
  bottomInset: number;
  colors: Palette;
  t: (k: string) => string;
  onPress: () => void;
}

/** Opens the quick-add row; disabled in a read-only project. */
export function AddTaskButton({ readOnly, bottomInset, colors: c, t, onPress }: AddTaskButtonProps) {
  return (
    <Pressable
      onPress={onPress}
      disabled={readOnly}
      accessibilityRole="button"
      accessibilityLabel={t('a11y.addTask')}
      accessibilityHint={readOnly ? t('cotisation.lectureSeuleTitre') : undefined}
      style={[styles.fab, { backgroundColor: c.brand, opacity: readOnly ? 0.4 : 1, bottom: ADD_BUTTON_MARGIN + bottomInset }]}
      testID="add-task"
    >
      <Feather name="plus" size={26} color="#fff" />
    </Pressable>
  );
}

const styles = StyleSheet.create({
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: 6 },
  emptyTitle: { fontSize: 16, fontWeight: '700' },
  fab: { position: 'absolute', right: ADD_BUTTON_MARGIN, width: ADD_BUTTON_SIZE, height: ADD_BUTTON_SIZE, borderRadius: ADD_BUTTON_SIZE / 2, alignItems: 'center', justifyContent: 'center' },
});
