// The signed-in area: membership, preferences and push follow the session; losing the token returns to sign-in.
import { useEffect, useRef } from 'react';
import { Stack, useRouter } from 'expo-router';
import { useAuthStore } from '../../stores/auth';
import { loadSessionPrefs } from '../../queries/prefs';
import { useSuiviCotisation } from '../../session/cotisation';
import { registerPushToken } from '../../lib/push';

export default function AppLayout() {
  const router = useRouter();
  const token = useAuthStore((s) => s.token);
  const serverUrl = useAuthStore((s) => s.serverUrl);
  const lastToken = useRef<string | null | undefined>(undefined);

  useSuiviCotisation();

  useEffect(() => {
    if (!token || !serverUrl) return;
    // The session as stored when the token changes: the user may land a moment after the token.
    void loadSessionPrefs();
    void registerPushToken(serverUrl, token);
  }, [token, serverUrl]);

  useEffect(() => {
    const before = lastToken.current;
    lastToken.current = token;
    if (before && !token) router.replace('/(auth)/login');
  }, [token, router]);

  return <Stack screenOptions={{ headerShown: false }} />;
}
