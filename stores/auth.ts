import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { OFFICIAL_SERVER } from '../lib/settings';
import { persistedOptions } from '../lib/storage';
import { announceSignOut, onExpiry, provideSession } from '../lib/session';
import type { User } from '../lib/types';

/** Base address of the official server (single-sign-on sessions always use it). */
export const SERVEUR_OFFICIEL: string = OFFICIAL_SERVER;

/** The server address kept after a sign-out: the official one is forgotten (exact comparison). */
export function serveurApresDeconnexion(serverUrl: string): string {
  return serverUrl === SERVEUR_OFFICIEL ? '' : serverUrl;
}

/** The server address kept when the record is loaded: unchanged while a token is set. */
export function serveurAuChargement(serverUrl: string, token: string | null | undefined): string {
  return token ? serverUrl : serveurApresDeconnexion(serverUrl);
}

export interface AuthState {
  token: string | null;
  refreshToken: string | null;
  serverUrl: string;
  user: User | null;
  setToken: (token: string | null) => void;
  setRefreshToken: (refreshToken: string | null) => void;
  setServerUrl: (serverUrl: string) => void;
  setUser: (user: User | null) => void;
  logout: () => void;
}

export const AUTH_FIELDS = ['token', 'refreshToken', 'serverUrl', 'user'] as const;

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      token: null,
      refreshToken: null,
      serverUrl: '',
      user: null,
      setToken: (token) => set({ token }),
      setRefreshToken: (refreshToken) => set({ refreshToken }),
      setServerUrl: (serverUrl) => set({ serverUrl }),
      setUser: (user) => set({ user }),
      logout: () => {
        set({
          token: null,
          refreshToken: null,
          user: null,
          serverUrl: serveurApresDeconnexion(get().serverUrl),
        });
        announceSignOut();
      },
    }),
    persistedOptions<AuthState>('orvel-auth', AUTH_FIELDS, {
      onRehydrateStorage: () => (state, error) => {
        if (error || !state) return;
        const kept = serveurAuChargement(state.serverUrl, state.token);
        if (kept !== state.serverUrl) state.setServerUrl(kept);
      },
    }),
  ),
);

// Which session is the current one: a new sign-in, a sign-out or another server starts another, a refresh
// of the tokens does not. Answers that belong to an earlier session are dropped by comparing this.
let sessionId = 1;
let renewing = false;

useAuthStore.subscribe((state, prev) => {
  if (!renewing && (state.token !== prev.token || state.serverUrl !== prev.serverUrl)) sessionId++;
});

provideSession({
  current: () => {
    const { token, refreshToken, serverUrl } = useAuthStore.getState();
    return { id: sessionId, token, refreshToken, serverUrl };
  },
  renew: (id, accessToken, refreshToken) => {
    if (id !== sessionId) return false;
    renewing = true;
    try {
      const auth = useAuthStore.getState();
      auth.setToken(accessToken);
      auth.setRefreshToken(refreshToken);
    } finally {
      renewing = false;
    }
    return true;
  },
});

onExpiry((id) => {
  if (id === sessionId) useAuthStore.getState().logout();
});

/** Closes the session: same as the store's own action. */
export function logout(): void {
  useAuthStore.getState().logout();
}

/** Whether the persisted session has been loaded. */
export function authHydrated(): boolean {
  return useAuthStore.persist.hasHydrated();
}

/** Calls `cb` once the persisted session has been loaded (at once if it already is). Returns an unsubscribe. */
export function onAuthHydrated(cb: () => void): () => void {
  if (useAuthStore.persist.hasHydrated()) {
    cb();
    return () => {};
  }
  return useAuthStore.persist.onFinishHydration(() => cb());
}
