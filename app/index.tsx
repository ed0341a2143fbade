// The start route: it only redirects, to the linked card, the tasks tab, onboarding or the sign-in screen.
import { useEffect, useRef } from 'react';
import { Redirect } from 'expo-router';
import { useAuthStore } from '../stores/auth';
import { useProjectStore } from '../stores/project';
import { useOnboardingStatus } from '../lib/onboarding';

export default function StartRedirect() {
  const token = useAuthStore((s) => s.token);
  const refreshToken = useAuthStore((s) => s.refreshToken);
  const deepLinkCardId = useProjectStore((s) => s.deepLinkCardId);
  const { loading, needed } = useOnboardingStatus();
  const invalid = !!token && !refreshToken;
  // The linked card is taken once; clearing it must not turn this visit into a second redirect.
  const card = useRef<string | null>(null);
  if (token && !invalid && deepLinkCardId && !card.current) card.current = deepLinkCardId;

  useEffect(() => {
    // A session without a refresh token cannot be renewed: close it before anything else.
    if (invalid) useAuthStore.getState().logout();
  }, [invalid, token]);

  useEffect(() => {
    if (card.current && useProjectStore.getState().deepLinkCardId) useProjectStore.getState().setDeepLinkCard(null);
  });

  if (invalid) return null;
  if (token) {
    if (card.current) return <Redirect href={`/card/${encodeURIComponent(card.current)}`} />;
    return <Redirect href="/(app)/(tabs)/tasks" />;
  }
  if (loading) return null;
  return <Redirect href={needed ? '/onboarding' : '/(auth)/login'} />;
}
