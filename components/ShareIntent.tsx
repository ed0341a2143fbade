// Shared content from other applications. The desktop delivers none, so nothing feeds the provider
// here; `provideSharedContent` is its one entry, and a page may hand content in before start-up
// through `window.__ORVEL_SHARED_CONTENT__` (how the tests deliver it).
import type { ReactNode } from 'react';
import { useEffect } from 'react';
import { useRouter } from 'expo-router';
import { create } from 'zustand';
import { hasSharedContent, type SharedContent } from '../lib/cards/share';
import { useSignedIn } from '../queries/session';

export type { SharedContent, SharedFile } from '../lib/cards/share';

interface ShareState {
  content: SharedContent | null;
}

const useShareStore = create<ShareState>(() => ({ content: null }));

/** Hands shared content to the provider (null forgets it). */
export function provideSharedContent(content: SharedContent | null): void {
  useShareStore.setState({ content: hasSharedContent(content) ? content : null });
}

function takeInjected(): void {
  const g = globalThis as { __ORVEL_SHARED_CONTENT__?: unknown };
  const injected = g.__ORVEL_SHARED_CONTENT__;
  if (injected === undefined) return;
  delete g.__ORVEL_SHARED_CONTENT__;
  if (injected && typeof injected === 'object') provideSharedContent(injected as SharedContent);
}

export function ShareIntentProvider({ children }: { children?: ReactNode }) {
  useEffect(takeInjected, []);
  return <>{children}</>;
}

/** The shared content waiting, and the operation that forgets it. */
export function useShareIntent(): { hasShareIntent: boolean; shareIntent: SharedContent | null; resetShareIntent: () => void } {
  const content = useShareStore((s) => s.content);
  return { hasShareIntent: content !== null, shareIntent: content, resetShareIntent: () => provideSharedContent(null) };
}

export function ShareIntentRedirect() {
  const router = useRouter();
  const signedIn = useSignedIn();
  const { hasShareIntent } = useShareIntent();
  useEffect(() => {
    if (hasShareIntent && signedIn) router.replace('/share-capture');
  }, [hasShareIntent, signedIn, router]);
  return null;
}
