import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { makeApi } from '../lib/api';
import { unreadIn } from '../lib/notifications';
import { asList, paths, type Notification } from '../lib/records';
import { onSignOut } from '../lib/session';
import { persistedOptions } from '../lib/storage';
import { useAuthStore } from './auth';

// The unread counter of the tab bar; it survives restarts, and belongs to the session that loaded it.
export interface NotifState {
  unreadCount: number;
  setUnreadCount: (n: number) => void;
  decrement: () => void;
}

export const useNotifStore = create<NotifState>()(
  persist(
    (set) => ({
      unreadCount: 0,
      setUnreadCount: (n) => set({ unreadCount: n }),
      decrement: () => set((s) => ({ unreadCount: Math.max(0, s.unreadCount - 1) })),
    }),
    persistedOptions<NotifState>('orvel-notif', ['unreadCount']),
  ),
);

// A closed session's count is not the next user's.
onSignOut(() => useNotifStore.getState().setUnreadCount(0));

/** Loads the count of whoever holds the session now; an answer for an earlier session is dropped. */
export async function loadUnreadCount(): Promise<void> {
  const { serverUrl, token, user } = useAuthStore.getState();
  if (!serverUrl || !token || !user) return;
  let list: Notification[];
  try {
    list = asList<Notification>(await makeApi(serverUrl, token)('GET', paths.notifications(), undefined, { silent: true }));
  } catch {
    return;
  }
  const now = useAuthStore.getState();
  if (now.token && now.user?.id === user.id && now.serverUrl === serverUrl) useNotifStore.getState().setUnreadCount(unreadIn(list));
}

// A sign-in (a user where there was none, or another one) shows that user's count without a visit to the centre.
// The session restored at start is not one: it keeps its stored count, and an expiry stays the screens' to announce.
useAuthStore.subscribe((state, prev) => {
  if (!state.token || !state.user) return;
  if (!prev.token && !useAuthStore.persist.hasHydrated()) return;
  if (prev.token && prev.user && prev.user.id === state.user.id && prev.serverUrl === state.serverUrl) return;
  void loadUnreadCount();
});
