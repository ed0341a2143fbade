import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { onSignOut } from '../lib/session';
import { persistedOptions } from '../lib/storage';

export type OwnerType = 'user' | 'organisation';

export interface ProjectState {
  currentProjectId: string | null;
  currentProjectName: string | null;
  currentProjectOwnerType: OwnerType | null;
  currentProjectOwnerId: string | null;
  /** A card whose link was opened while signed out. */
  deepLinkCardId: string | null;
  /** A card the board opens once its columns have loaded (not persisted). */
  pendingCardId: string | null;
  /** The board reloads whenever this changes (not persisted). */
  refreshKey: number;
  setCurrentProject: (id: string, name: string, ownerType?: OwnerType | null, ownerId?: string | null) => void;
  setPendingCard: (cardId: string | null) => void;
  setDeepLinkCard: (cardId: string | null) => void;
  triggerRefresh: () => void;
  clearProject: () => void;
}

export const PROJECT_FIELDS = [
  'currentProjectId',
  'currentProjectName',
  'currentProjectOwnerType',
  'currentProjectOwnerId',
  'deepLinkCardId',
] as const;

export const useProjectStore = create<ProjectState>()(
  persist(
    (set) => ({
      currentProjectId: null,
      currentProjectName: null,
      currentProjectOwnerType: null,
      currentProjectOwnerId: null,
      deepLinkCardId: null,
      pendingCardId: null,
      refreshKey: 0,
      setCurrentProject: (id, name, ownerType, ownerId) =>
        set({
          currentProjectId: id,
          currentProjectName: name,
          currentProjectOwnerType: ownerType ?? null,
          currentProjectOwnerId: ownerId ?? null,
        }),
      setPendingCard: (cardId) => set({ pendingCardId: cardId }),
      setDeepLinkCard: (cardId) => set({ deepLinkCardId: cardId }),
      triggerRefresh: () => set((s) => ({ refreshKey: s.refreshKey + 1 })),
      clearProject: () =>
        set({
          currentProjectId: null,
          currentProjectName: null,
          currentProjectOwnerType: null,
          currentProjectOwnerId: null,
        }),
    }),
    persistedOptions<ProjectState>('orvel-project', PROJECT_FIELDS),
  ),
);

onSignOut(() => useProjectStore.getState().clearProject());
