// The archive of the current project: restore a card to the inbox, or delete it for good.
import { useCallback, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, FlatList, Pressable, StyleSheet, Text, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { bandeauLectureSeule } from '../../lib/cotisation';
import { confirmAsync, notify } from '../../lib/dialogs';
import { codeCotisationDe } from '../../lib/refusal';
import { useColors } from '../../session/theme';
import { useBusyKeys } from '../../lib/useBusyKeys';
import { shownErrorMessage } from '../../lib/board/errors';
import type { Card } from '../../lib/records';
import { archivedTime, shortDate } from '../../lib/cards/archives';
import { useProjectStore } from '../../stores/project';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { PullToRefresh } from '../PullToRefresh';
import { useArchives } from '../../queries/archives';
import { isSaid } from '../../lib/notices';

export default function ArchivesScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const projectId = useProjectStore((s) => s.currentProjectId);
  const projectName = useProjectStore((s) => s.currentProjectName);
  const [refreshing, setRefreshing] = useState(false);

  const { data, loading, reload, restore, deleteForever } = useArchives(projectId);

  useFocusEffect(
    useCallback(() => {
      void reload();
    }, [reload]),
  );

  const pullRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      await reload();
    } finally {
      setRefreshing(false);
    }
  }, [reload]);

  const failed = (e: unknown) => {
    // The call function has already shown a membership refusal, and its own failures.
    if (codeCotisationDe(e) || isSaid(e)) return;
    notify(t('common.error'), shownErrorMessage(e));
  };

  // One write per card at a time: a second press on its row, the question included, does nothing.
  const busy = useBusyKeys();

  const onRestore = (card: Card) =>
    busy.run(card.id, async () => {
      try {
        // A restore that may not have been saved: the write layer has said so.
        await restore(card, () => useProjectStore.getState().triggerRefresh(), (_, err) => failed(err));
      } catch (e) {
        failed(e);
      }
    });

  const onDelete = (card: Card) =>
    busy.run(card.id, async () => {
      const yes = await confirmAsync(t('archives.deleteForever'), t('archives.confirmDelete', { name: card.title }), { confirmLabel: t('common.delete') });
      if (!yes) return;
      try {
        await deleteForever(card, (_, err) => failed(err));
      } catch (e) {
        failed(e);
      }
    });

  const readOnly = data?.readOnly ?? false;
  const banner = data ? bandeauLectureSeule({ read_only: data.readOnly }, data.owner) : null;
  const cards = data?.cards ?? [];

  const renderRow = ({ item }: { item: Card }) => {
    const when = archivedTime(item as Card & { archived_at?: number; updated_at?: number });
    const rowBusy = busy.isBusy(item.id);
    return (
      <View style={styles.row} testID={'archived-' + item.id}>
        <View style={styles.fill}>
          <Text style={[styles.rowTitle, { color: c.text }]}>{item.title}</Text>
          {!!item.description && (
            <Text numberOfLines={2} style={[styles.rowDesc, { color: c.textMuted }]}>
              {item.description}
            </Text>
          )}
          {when !== null && <Text style={[styles.rowDate, { color: c.textDim }]}>{t('archives.archivedOn', { date: shortDate(when) })}</Text>}
        </View>
        {!readOnly && (
          <>
            <Pressable
              onPress={() => void onRestore(item)}
              disabled={rowBusy}
              aria-busy={rowBusy}
              accessibilityRole="button"
              accessibilityLabel={t('archives.restore') + ' ' + item.title}
              style={[styles.restore, { backgroundColor: c.dangerBg, borderColor: c.border, opacity: rowBusy ? 0.5 : 1 }]}
            >
              <Feather name="rotate-ccw" size={13} color={c.brand} />
              <Text style={{ color: c.brandText, fontSize: 12, fontWeight: '600' }}>{t('archives.restore')}</Text>
            </Pressable>
            <Pressable
              onPress={() => void onDelete(item)}
              disabled={rowBusy}
              aria-busy={rowBusy}
              accessibilityRole="button"
              accessibilityLabel={t('archives.deleteForever') + ' ' + item.title}
              style={[styles.delete, { opacity: rowBusy ? 0.5 : 1 }]}
            >
              <Feather name="trash-2" size={14} color={c.brand} />
            </Pressable>
          </>
        )}
      </View>
    );
  };

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="archives-screen">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} accessibilityRole="button" accessibilityLabel={t('a11y.back')} hitSlop={8}>
          <Feather name="arrow-left" size={22} color={c.text} />
        </Pressable>
        <View>
          <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
            {t('archives.title')}
          </Text>
          {!!projectName && <Text style={{ fontSize: 12, color: c.textMuted }}>{projectName}</Text>}
        </View>
      </View>
      {banner && <ReadOnlyBanner variante={banner} />}
      {loading && !refreshing ? (
        <View style={styles.center}>
          <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingArchives')} />
        </View>
      ) : (
        <PullToRefresh refreshing={refreshing} onRefresh={pullRefresh} color={c.brand} testID="archives-pull">
          <FlatList
            style={styles.fill}
            data={cards}
            extraData={busy}
            keyExtractor={(k) => k.id}
            renderItem={renderRow}
            ItemSeparatorComponent={() => <View style={{ height: 1, backgroundColor: c.divider }} />}
            ListEmptyComponent={
              <View style={styles.empty}>
                <View style={[styles.emptyCircle, { backgroundColor: c.surfaceAlt }]}>
                  <Feather name="archive" size={28} color={c.textDim} />
                </View>
                <Text style={{ color: c.textMuted, fontSize: 14 }}>{t('archives.empty')}</Text>
              </View>
            }
          />
        </PullToRefresh>
      )}
    </View>
  );
}

export { ArchivesScreen };

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 16, paddingBottom: 12, borderBottomWidth: 1 },
  title: { fontSize: 22, fontWeight: '800' },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  row: { flexDirection: 'row', alignItems: 'center', gap: 10, paddingHorizontal: 20, paddingVertical: 14 },
  rowTitle: { fontSize: 14, fontWeight: '600' },
  rowDesc: { fontSize: 12, marginTop: 2 },
  rowDate: { fontSize: 11, marginTop: 4 },
  restore: { flexDirection: 'row', alignItems: 'center', gap: 5, borderRadius: 8, borderWidth: 1, paddingHorizontal: 10, paddingVertical: 6 },
  delete: { width: 32, height: 32, alignItems: 'center', justifyContent: 'center' },
  empty: { alignItems: 'center', marginTop: 80, gap: 12 },
  emptyCircle: { width: 64, height: 64, borderRadius: 32, alignItems: 'center', justifyContent: 'center' },
});
