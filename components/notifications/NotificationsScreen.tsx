// The notification centre: the active list and the archive, the unread counter of the tab bar,
// and what a notification leads to (its card, a new inbox card, its link, an invitation answer).
import { useCallback, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, FlatList, Pressable, StyleSheet, Text, View } from 'react-native';
import { StatusBar } from 'expo-status-bar';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { createBusyGuard } from '../../lib/busy';
import { confirmAsync, notify } from '../../lib/dialogs';
import { hapticImpact, hapticSuccess } from '../../lib/haptics';
import { ouvrirLien } from '../../lib/links';
import { allMarkedRead, archivedAll, archivedOne, cardTargetProject, headingOf, markedRead, unreadIn, type NotificationLists } from '../../lib/notifications';
import type { Notification, Translate } from '../../lib/records';
import { useColors, useIsDark } from '../../session/theme';
import { useReducedMotion } from '../../lib/useReducedMotion';
import { useNotifStore } from '../../stores/notif';
import { useNotificationWrites, useNotificationsQuery } from '../../queries/notifications';
import { useProjectStore, type OwnerType } from '../../stores/project';
import { PullToRefresh } from '../PullToRefresh';
import { NotificationRow } from './NotificationRow';
import { JOIN_RUNNING } from '../projects/parts';
import { isMade, type WriteOutcome } from '../../queries/write';

const EMPTY: NotificationLists = { active: [], archived: [] };

function openCardOf(n: Notification) {
  const store = useProjectStore.getState();
  store.setCurrentProject(n.project_id!, n.project_name ?? '', (n.owner_type ?? 'user') as OwnerType, n.project_owner_id ?? '');
}

export default function NotificationsScreen() {
  const c = useColors();
  const dark = useIsDark();
  const { t } = useTranslation(undefined, { i18n });
  const tr = t as unknown as Translate;
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const reduced = useReducedMotion();
  const guard = useRef(createBusyGuard()).current;
  const notes = useNotificationWrites();
  const { current, update } = notes;

  const [showArchived, setShowArchived] = useState(false);
  const [refreshing, setRefreshing] = useState(false);

  const query = useNotificationsQuery();
  const lists = query.data ?? EMPTY;
  const loading = query.isFetching && !refreshing;

  const { refetch } = query;
  useFocusEffect(
    useCallback(() => {
      void refetch(JOIN_RUNNING);
    }, [refetch]),
  );

  const onRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      await refetch();
    } finally {
      setRefreshing(false);
    }
  }, [refetch]);

  const toTasks = useCallback(() => router.navigate('/(app)/(tabs)/tasks'), [router]);

  /** Runs a write; undefined when it is not known made (the user has been told), else how it ended. */
  const write = useCallback(async (send: () => Promise<WriteOutcome<unknown>>) => {
    const r = await send();
    return isMade(r) ? r.outcome : undefined;
  }, []);

  const onMarkRead = useCallback(
    (n: Notification) => {
      // One press, one request: a second tap while the first runs, or on a row already read, sends nothing.
      void guard.run('read:' + n.id, async () => {
        const now = current().active.find((x) => x.id === n.id) ?? n;
        if (!now.is_read) {
          const outcome = await write(() => notes.markRead(n.id));
          if (!outcome) return; // the card does not open
          if (outcome === 'done') {
            update((l) => markedRead(l, n.id));
            useNotifStore.getState().decrement();
          }
        }
        if (n.card_id && n.project_id) {
          openCardOf(n);
          useProjectStore.getState().setPendingCard(n.card_id);
          toTasks();
        }
      });
    },
    [notes, guard, current, write, update, toTasks],
  );

  const onDismiss = useCallback(
    async (id: string) => {
      const outcome = await write(() => notes.dismiss(id));
      if (outcome !== 'done') return;
      update((l) => archivedOne(l, id));
      useNotifStore.getState().setUnreadCount(unreadIn(current().active));
    },
    [notes, write, update, current],
  );

  const onSwipeDismiss = useCallback(
    (id: string) => {
      hapticSuccess();
      void guard.run('dismiss:' + id, () => onDismiss(id));
    },
    [guard, onDismiss],
  );

  const onCreateCard = useCallback(
    (n: Notification) => {
      hapticImpact();
      // One card per long press: a second one while the first is being made sends nothing.
      void guard.run('card:' + n.id, async () => {
        const target = cardTargetProject(n, useProjectStore.getState().currentProjectId);
        if (!target) return;
        try {
          const card = await notes.cardFrom(target, headingOf(n, tr), n.body);
          // Not made, or not confirmed: the user has been told; pressing again looks for it first.
          if (!card) return;
          const store = useProjectStore.getState();
          if (n.project_id) openCardOf(n);
          store.setPendingCard(card.id);
          store.triggerRefresh();
          toTasks();
        } catch {
          // The call function's toasts apply; a card already made stays.
        }
      });
    },
    [notes, guard, tr, toTasks],
  );

  const onRespondInvitation = useCallback(
    (n: Notification, yes: boolean) => {
      if (!n.url) return;
      const tokenOfInvitation = n.url;
      void guard.run('invitation:' + n.id, async () => {
        const answered = await notes.respondInvitation(tokenOfInvitation, yes, (_, err) => notify(t('admin.error'), (err as Error)?.message ?? ''));
        if (!isMade(answered)) return;
        await onDismiss(n.id);
      });
    },
    [notes, guard, onDismiss, t],
  );

  const onOpenLink = useCallback(
    (n: Notification) => {
      if (!n.url) return;
      void ouvrirLien(n.url, {
        titre: t('common.linkFailedTitle'),
        explication: t('common.linkFailedBody'),
        copier: t('common.copy'),
        fermer: t('common.close'),
      });
    },
    [t],
  );

  const markAllRead = () =>
    void guard.run('read-all', async () => {
      const outcome = await write(() => notes.markAllRead());
      if (outcome !== 'done') return;
      update(allMarkedRead);
      useNotifStore.getState().setUnreadCount(0);
    });

  const archiveAll = () =>
    void guard.run('archive-all', async () => {
      const yes = await confirmAsync(
        t('notifications.archiveAllTitle', 'Tout archiver'),
        t('notifications.archiveAllMsg', 'Archiver toutes les notifications ?'),
        { confirmLabel: t('notifications.archiveAll', 'Archiver'), destructive: false },
      );
      if (!yes) return;
      const outcome = await write(() => notes.dismissAll());
      if (outcome !== 'done') return;
      update(archivedAll);
      useNotifStore.getState().setUnreadCount(0);
    });

  const shown = showArchived ? lists.archived : lists.active;
  const anyUnread = lists.active.some((n) => !n.is_read);
  const toggleText = showArchived
    ? t('notifications.inbox', 'Inbox')
    : t('notifications.archives', 'Archives') + (lists.archived.length > 0 ? ` (${lists.archived.length})` : '');

  const renderItem = useCallback(
    ({ item }: { item: Notification }) => (
      <NotificationRow
        item={item}
        showArchived={showArchived}
        onDismiss={onSwipeDismiss}
        onMarkRead={onMarkRead}
        onCreateCard={onCreateCard}
        onRespondInvitation={onRespondInvitation}
        onOpenLink={onOpenLink}
        t={tr}
        colors={c}
        reducedMotion={reduced}
      />
    ),
    [showArchived, onSwipeDismiss, onMarkRead, onCreateCard, onRespondInvitation, onOpenLink, tr, c, reduced],
  );

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="notifications-screen">
      <StatusBar style={dark ? 'light' : 'dark'} />
      <View style={[styles.header, { paddingTop: insets.top + 12 }]}>
        <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
          {t('notifications.title')}
        </Text>
        <Pressable onPress={() => setShowArchived((v) => !v)} accessibilityRole="button" testID="notifications-toggle" hitSlop={8}>
          <Text style={{ fontSize: 13, fontWeight: '600', color: showArchived ? c.brand : c.textDim }}>{toggleText}</Text>
        </Pressable>
      </View>
      {!showArchived && lists.active.length > 0 ? (
        <View style={[styles.subHeader, { borderBottomColor: c.border }]}>
          {anyUnread ? (
            <Pressable onPress={markAllRead} accessibilityRole="button" testID="mark-all-read">
              <Text style={{ fontSize: 13, fontWeight: '700', color: c.brandText }}>{t('notifications.markAllRead')}</Text>
            </Pressable>
          ) : (
            <View />
          )}
          <Pressable onPress={archiveAll} accessibilityRole="button" style={styles.archiveAll} testID="archive-all">
            <Feather name="archive" size={14} color={c.textDim} />
            <Text style={{ fontSize: 13, fontWeight: '500', color: c.textDim }}>Tout archiver</Text>
          </Pressable>
        </View>
      ) : null}
      {loading ? (
        <View style={styles.center}>
          <ActivityIndicator color={c.brand} testID="notifications-loading" />
        </View>
      ) : (
        <PullToRefresh refreshing={refreshing} onRefresh={onRefresh} color={c.brand} testID="notifications-pull">
          <FlatList
            data={shown}
            keyExtractor={(n) => n.id}
            renderItem={renderItem}
            contentContainerStyle={styles.list}
            initialNumToRender={15}
            windowSize={7}
            ItemSeparatorComponent={() => <View style={{ height: 1, marginLeft: 56, backgroundColor: c.divider }} />}
            ListEmptyComponent={
              <View style={styles.empty} testID="notifications-empty">
                <View style={[styles.emptyCircle, { backgroundColor: c.surfaceAlt }]}>
                  <Feather name={showArchived ? 'archive' : 'bell'} size={32} color={c.textDim} />
                </View>
                <Text style={{ fontSize: 15, fontWeight: '500', color: c.textMuted }}>
                  {showArchived ? t('notifications.archiveEmpty', 'Aucune archive') : t('notifications.empty')}
                </Text>
              </View>
            }
            testID="notifications-list"
          />
        </PullToRefresh>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'flex-end', justifyContent: 'space-between', paddingHorizontal: 24, paddingBottom: 10 },
  title: { fontSize: 28, fontWeight: '800', letterSpacing: -1 },
  subHeader: { flexDirection: 'row', justifyContent: 'space-between', alignItems: 'center', paddingHorizontal: 24, paddingVertical: 8, borderBottomWidth: 1 },
  archiveAll: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  list: { paddingVertical: 8 },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  empty: { alignItems: 'center', paddingTop: 80, gap: 16 },
  emptyCircle: { width: 72, height: 72, borderRadius: 36, alignItems: 'center', justifyContent: 'center' },
});
