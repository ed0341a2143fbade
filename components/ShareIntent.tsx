// Shared content from other applications: the provider is given no options, so it never reports any.
import type { ReactNode } from 'react';
import { useEffect } from 'react';
import { useRouter } from 'expo-router';
import { useAuthStore } from '../stores/auth';

export function ShareIntentProvider({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}

/** What the provider reports: nothing on this platform. */
export function useShareIntent(): { hasShareIntent: boolean } {
  return { hasShareIntent: false };
}

export function ShareIntentRedirect() {
  const router = useRouter();
  const token = useAuthStore((s) => s.token);
  const { hasShareIntent } = useShareIntent();
  useEffect(() => {
    if (hasShareIntent && token) router.replace('/share-capture');
  }, [hasShareIntent, token, router]);
  return null;
}
