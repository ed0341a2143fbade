// Notifications: the active list and the archive, their writes (mark read, archive, one or all), the unread
// counter of the tab bar (its state stays in the notification store) and the load of that count at a sign-in.
import { useCallback, useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { unreadIn, type NotificationLists } from '../lib/notifications';
import { asList, firstColumnOfType, paths, projectColumns, type Card, type Notification, type Project } from '../lib/records';
import { isCreated, useCreateWrites } from './creates';
import type { ApiFn } from '../lib/types';
import { useAuthStore } from '../stores/auth';
import { useNotifStore } from '../stores/notif';
import { dataKey, sessionApi, sessionKeyNow, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useResourceWrites, type RefusalPlace, type WriteOutcome } from './write';
import { isSaid } from '../lib/notices';

export const notificationsKey = (session: SessionKey) => dataKey(session, 'notifications');

const EMPTY: NotificationLists = { active: [], archived: [] };

/** The tab bar's count. */
export const useUnreadCount = () => useNotifStore((s) => s.unreadCount);

/** Loads the count of whoever holds the session now; an answer for an earlier session is dropped. */
export async function loadUnreadCount(): Promise<void> {
  const { token } = useAuthStore.getState();
  const session = sessionKeyNow();
  if (!session[0] || !token || !session[1]) return;
  let list: Notification[];
  try {
    list = asList<Notification>(await sessionApi(session)('GET', paths.notifications(), undefined, { silent: true }));
  } catch {
    return;
  }
  const now = sessionKeyNow();
  if (useAuthStore.getState().token && now[0] === session[0] && now[1] === session[1]) useNotifStore.getState().setUnreadCount(unreadIn(list));
}

// A sign-in (a user where there was none, or another one) shows that user's count without a visit to the centre.
// The session restored at start is not one: it keeps its stored count, and an expiry stays the screens' to announce.
useAuthStore.subscribe((state, prev) => {
  if (!state.token || !state.user) return;
  if (!prev.token && !useAuthStore.persist.hasHydrated()) return;
  if (prev.token && prev.user && prev.user.id === state.user.id && prev.serverUrl === state.serverUrl) return;
  void loadUnreadCount();
});

/** Both lists as the server holds them, silent: null when the active list cannot be read. */
async function readLists(api: ApiFn): Promise<NotificationLists | null> {
  const [active, archived] = await Promise.all([
    api('GET', paths.notifications(), undefined, { silent: true }),
    api('GET', paths.notificationsArchived(), undefined, { silent: true }),
  ]);
  if (active === null) return null;
  return { active: asList<Notification>(active), archived: asList<Notification>(archived) };
}

/** Both lists, loaded when the centre asks; a list that fails reads as empty. The counter follows the active one. */
export function useNotificationsQuery() {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: notificationsKey(session),
    enabled: false,
    queryFn: async (): Promise<NotificationLists> => {
      const [active, archived] = await Promise.all([
        api('GET', paths.notifications(), undefined, { silent: true }).then(asList<Notification>, () => []),
        api('GET', paths.notificationsArchived(), undefined, { silent: true }).then(asList<Notification>, () => []),
      ]);
      useNotifStore.getState().setUnreadCount(unreadIn(active));
      return { active, archived };
    },
  });
}

/**
 * The centre's writes. Each resolves to how it ended; after a lost answer the lists read back are shown,
 * and the counter follows them.
 */
export function useNotificationWrites() {
  const { api, session, client, write } = useResourceWrites();
  const creates = useCreateWrites();
  const key = useMemo(() => notificationsKey(session), [session]);
  const current = useCallback(() => client.getQueryData<NotificationLists>(key) ?? EMPTY, [client, key]);
  const update = useCallback(
    (change: (l: NotificationLists) => NotificationLists) => client.setQueryData<NotificationLists>(key, (l) => change(l ?? EMPTY)),
    [client, key],
  );
  return useMemo(() => {
    const road = (scope: string, path: string, method: 'PATCH' | 'POST', shows: (l: NotificationLists) => boolean): Promise<WriteOutcome<NotificationLists>> =>
      write<NotificationLists>({
        scope,
        fields: [path],
        send: async (call) => {
          await call(method, path);
          return undefined;
        },
        readBack: () => readLists(api),
        shows,
        apply: (lists) => {
          client.setQueryData<NotificationLists>(key, lists);
          useNotifStore.getState().setUnreadCount(unreadIn(lists.active));
        },
        lateReads: true,
      });
    return {
      current,
      update,
      markRead: (id: string) =>
        road(recordScope('notification', id), paths.notificationRead(id), 'PATCH', (l) => l.active.some((x) => x.id === id && x.is_read === 1)),
      dismiss: (id: string) => road(recordScope('notification', id), paths.notificationDismiss(id), 'PATCH', (l) => !l.active.some((x) => x.id === id)),
      markAllRead: () => road(recordScope('notification', 'all'), paths.notificationsReadAll(), 'POST', (l) => l.active.every((n) => n.is_read === 1)),
      dismissAll: () => road(recordScope('notification', 'all'), paths.notificationsDismissAll(), 'POST', (l) => l.active.length === 0),
      respondInvitation: (invitationToken: string, yes: boolean, onRefusal?: RefusalPlace) =>
        write<unknown>({
          scope: recordScope('notification', 'invitation', invitationToken),
          onRefusal,
          fields: ['answer'],
          send: async (call) => {
            await call('POST', yes ? paths.invitationAccept(invitationToken) : paths.invitationDecline(invitationToken));
            return undefined;
          },
        }),
      /**
       * Makes a card of a notification in the project's inbox (`title`, then the notification's text as its
       * description); null when the project has no inbox or the create was not confirmed (the user was told).
       */
      cardFrom: async (projectId: string, title: string, description: string | undefined): Promise<Card | null> => {
        const project = await api<Project>('GET', paths.project(projectId));
        const inbox = firstColumnOfType(projectColumns(project), 'gtd_inbox');
        if (!inbox) return null;
        const listInbox = async () => asList<Card>(await api<Card[]>('GET', paths.columnCards(inbox.id), undefined, { silent: true }));
        // What the inbox holds before the send: a card of that title found after a lost answer must be new.
        const before = (await listInbox()).map((k) => k.id);
        const made = await creates.press<Card>({
          target: 'column:' + inbox.id,
          fields: { title },
          send: () => api<Card>('POST', paths.columnCards(inbox.id), { title }),
          list: listInbox,
          id: (k) => k.id,
          known: () => before,
        });
        if (made.outcome === 'refused' && !isSaid(made.error)) throw made.error;
        if (!isCreated(made)) return null;
        const card = made.record;
        if (!card?.id) return null;
        if (description) {
          await write<Card>({
            scope: recordScope('card', card.id),
            fields: ['description'],
            send: (call) => call<Card>('PATCH', paths.card(card.id), { description }),
            readBack: () => api<Card>('GET', paths.card(card.id), undefined, { silent: true }),
            shows: (k) => k.description === description,
          });
        }
        return card;
      },
    };
  }, [api, client, key, write, creates, current, update]);
}
