// The calendar tab: the current project's dated cards by month, as a grid or a list, with the
// card sheet over them.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from 'react-native';
import { useFocusEffect } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../session/theme';
import type { Card } from '../../lib/records';
import { shiftMonth } from '../../lib/board/calendar';
import { cardsByDay, dayKey, monthGroups } from '../../lib/cards/calendar';
import { useProjectStore } from '../../stores/project';
import { PullToRefresh } from '../PullToRefresh';
import { CardDetail } from '../card-detail/CardDetail';
import { useSheetHost } from '../cards/useSheetHost';
import { DayList } from './DayList';
import { MonthGrid } from './MonthGrid';
import { OverflowDialog } from './OverflowDialog';
import { useCalendarCards } from '../../queries/calendar';
import { usePictureAccess } from '../../queries/session';

/** A card chosen in the day dialog opens once the dialog has gone. */
export const OVERFLOW_OPEN_DELAY_MS = 100;

export default function CalendarScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const insets = useSafeAreaInsets();
  // For the card sheet, which fetches with them.
  const { serverUrl, token } = usePictureAccess();
  const projectId = useProjectStore((s) => s.currentProjectId);

  const [shown, setShown] = useState(() => {
    const now = new Date();
    return { year: now.getFullYear(), month: now.getMonth() };
  });
  const [mode, setMode] = useState<'calendar' | 'list'>('calendar');
  const [refreshing, setRefreshing] = useState(false);
  const [overflow, setOverflow] = useState<Card[] | null>(null);
  const openTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const { cards, loading, reload, onCardUpdated, onCardDeleted } = useCalendarCards(projectId);
  const { sheetCard, expandAnim, openCard, closeSheet } = useSheetHost();

  useFocusEffect(
    useCallback(() => {
      void reload();
    }, [reload]),
  );
  useEffect(() => () => {
    if (openTimer.current) clearTimeout(openTimer.current);
  }, []);

  const pullRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      await reload();
    } finally {
      setRefreshing(false);
    }
  }, [reload]);

  const todayKey = dayKey(Date.now());
  const byDay = useMemo(() => cardsByDay(cards), [cards]);
  const groups = useMemo(() => (mode === 'list' ? monthGroups(cards, shown.year, shown.month, todayKey) : []), [cards, mode, shown, todayKey]);
  const months = t('calendar.months', { returnObjects: true }) as unknown as string[];
  const days = t('calendar.days', { returnObjects: true }) as unknown as string[];
  const now = new Date();
  const isCurrentMonth = shown.year === now.getFullYear() && shown.month === now.getMonth();

  const chooseInOverflow = (card: Card) => {
    setOverflow(null);
    if (openTimer.current) clearTimeout(openTimer.current);
    openTimer.current = setTimeout(() => openCard(card), OVERFLOW_OPEN_DELAY_MS);
  };

  const viewButton = (which: 'calendar' | 'list', glyph: string, label: string) => {
    const active = mode === which;
    return (
      <Pressable
        onPress={() => setMode(which)}
        accessibilityRole="button"
        accessibilityLabel={label}
        aria-pressed={active}
        style={[styles.viewButton, active && { backgroundColor: c.brand }]}
        testID={'view-' + which}
      >
        <Feather name={glyph as any} size={16} color={active ? '#fff' : c.textMuted} />
      </Pressable>
    );
  };

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="calendar-screen">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border }]}>
        <View style={styles.titleRow}>
          <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
            {t('calendar.title')}
          </Text>
          <View style={[styles.switch, { backgroundColor: c.surfaceAlt }]}>
            {viewButton('calendar', 'grid', t('calendar.calendarView'))}
            {viewButton('list', 'list', t('calendar.listView'))}
          </View>
        </View>
        <View style={styles.monthRow}>
          <Pressable onPress={() => setShown((s) => shiftMonth(s, -1))} accessibilityRole="button" accessibilityLabel={t('a11y.previousMonth')} hitSlop={8}>
            <Feather name="chevron-left" size={20} color={c.text} />
          </Pressable>
          <View style={styles.monthTitleBox}>
            <Text style={[styles.monthTitle, { color: c.text }]} testID="month-title">
              {`${months[shown.month]} ${String(shown.year).padStart(4, '0')}`}
            </Text>
            {!isCurrentMonth && (
              <Pressable
                onPress={() => setShown({ year: now.getFullYear(), month: now.getMonth() })}
                accessibilityRole="button"
                accessibilityLabel={t('a11y.backToCurrentMonth')}
                style={[styles.today, { backgroundColor: c.dangerBg }]}
              >
                <Feather name="rotate-ccw" size={13} color={c.brand} />
              </Pressable>
            )}
          </View>
          <Pressable onPress={() => setShown((s) => shiftMonth(s, 1))} accessibilityRole="button" accessibilityLabel={t('a11y.nextMonth')} hitSlop={8}>
            <Feather name="chevron-right" size={20} color={c.text} />
          </Pressable>
        </View>
      </View>

      <PullToRefresh refreshing={refreshing} onRefresh={pullRefresh} color={c.brand} testID="calendar-pull">
        {mode === 'calendar' ? (
          <ScrollView style={styles.fill} contentContainerStyle={styles.gridContent}>
            <MonthGrid year={shown.year} month={shown.month} byDay={byDay} todayKey={todayKey} dayNames={days} colors={c} onOpen={openCard} onMore={setOverflow} />
            {loading && <ActivityIndicator color={c.brand} style={styles.spinner} accessibilityLabel={t('a11y.loading')} />}
          </ScrollView>
        ) : (
          <ScrollView style={styles.fill} contentContainerStyle={styles.listContent}>
            <DayList groups={groups} colors={c} emptyText={loading ? null : t('calendar.noCards')} onOpen={openCard} />
            {loading && <ActivityIndicator color={c.brand} style={styles.spinner} accessibilityLabel={t('a11y.loading')} />}
          </ScrollView>
        )}
      </PullToRefresh>

      <OverflowDialog
        cards={overflow ?? []}
        visible={overflow !== null}
        title={t('calendar.allCards')}
        closeLabel={t('a11y.close')}
        colors={c}
        onClose={() => setOverflow(null)}
        onChoose={chooseInOverflow}
      />
      <CardDetail
        card={sheetCard}
        expandAnim={expandAnim}
        token={token}
        serverUrl={serverUrl}
        projectId={projectId ?? ''}
        insets={insets}
        onClose={closeSheet}
        onCardUpdated={onCardUpdated}
        onCardDeleted={onCardDeleted}
        onNeedRefetch={() => void reload()}
      />
    </View>
  );
}

export { CalendarScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { paddingHorizontal: 20, borderBottomWidth: 1, paddingBottom: 10 },
  titleRow: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between' },
  title: { fontSize: 22, fontWeight: '800' },
  switch: { flexDirection: 'row', borderRadius: 8, padding: 2, gap: 2 },
  viewButton: { width: 32, height: 28, borderRadius: 6, alignItems: 'center', justifyContent: 'center' },
  monthRow: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginTop: 10 },
  monthTitleBox: { flexDirection: 'row', alignItems: 'center', gap: 8 },
  monthTitle: { fontSize: 15, fontWeight: '700' },
  today: { width: 26, height: 26, borderRadius: 13, alignItems: 'center', justifyContent: 'center' },
  gridContent: { flexGrow: 1 },
  listContent: { padding: 16, paddingBottom: 32 },
  spinner: { marginVertical: 16 },
});
