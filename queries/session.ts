// The call function and the key prefix of the signed-in session: screens take both from here and never
// build a call function or read the token themselves.
import { useMemo } from 'react';
import { makeApi } from '../lib/api';
import type { ApiFn } from '../lib/types';
import { useAuthStore } from '../stores/auth';

/** What every key of server data starts with: the server and the user it came from. */
export type SessionKey = readonly [serverUrl: string, userId: string | null];

export function sessionKeyNow(): SessionKey {
  const { serverUrl, user } = useAuthStore.getState();
  return [serverUrl, user?.id ?? null];
}

export function useSessionKey(): SessionKey {
  const serverUrl = useAuthStore((s) => s.serverUrl);
  const userId = useAuthStore((s) => s.user?.id ?? null);
  return useMemo(() => [serverUrl, userId] as const, [serverUrl, userId]);
}

/**
 * The call function of one session: each call takes the token stored at that moment (a refresh changes
 * nothing for the screens), and a call made once another server or user took over sends nothing.
 */
export function sessionApi([serverUrl, userId]: SessionKey): ApiFn {
  return (async (method, path, body, options) => {
    const now = useAuthStore.getState();
    // Built before the user's record landed (it follows the token at sign-in), it belongs to whoever signed in.
    if (now.serverUrl !== serverUrl || (userId !== null && (now.user?.id ?? null) !== userId)) return null;
    return makeApi(serverUrl, now.token)(method, path, body, options);
  }) as ApiFn;
}

/** The call function for the signed-in session; the same function for as long as the session lasts. */
export function useApi(): ApiFn {
  const key = useSessionKey();
  return useMemo(() => sessionApi(key), [key]);
}

/** A query key of server data: the session first, then the resource and its ids. */
export function dataKey<const P extends readonly unknown[]>(session: SessionKey, ...parts: P) {
  return [...session, ...parts] as const;
}

/** Whether a session is signed in (a server and a token), without handing the token out. */
export function useSignedIn(): boolean {
  return useAuthStore((s) => !!s.serverUrl && !!s.token);
}

/** What an image the server guards needs to be fetched: the server and the token of the moment. */
export function usePictureAccess(): { serverUrl: string; token: string } {
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const token = useAuthStore((s) => s.token) ?? '';
  return { serverUrl, token };
}
