import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { onSignOut } from '../lib/session';
import { persistedOptions } from '../lib/storage';

// The unread counter of the tab bar; it survives restarts, and belongs to the session that loaded it
// (queries/notifications loads it).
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
