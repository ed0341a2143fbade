// Whether the onboarding slides are due, with a page-wide cache that the start route reads.
import { useEffect, useState } from 'react';
import AsyncStorage from '@react-native-async-storage/async-storage';

export const ONBOARDING_VERSION = 1;
const VERSION_KEY = 'onboarding-version';
const LEGACY_KEY = 'onboarding-done';

let cache: boolean | null = null;
const listeners = new Set<(needed: boolean) => void>();

function setAndTell(value: boolean) {
  cache = value;
  for (const l of [...listeners]) l(value);
}

async function decide(): Promise<boolean> {
  const version = await AsyncStorage.getItem(VERSION_KEY);
  if (version !== null && version !== undefined) {
    const n = parseInt(version, 10);
    return Number.isNaN(n) || n < ONBOARDING_VERSION;
  }
  const legacy = await AsyncStorage.getItem(LEGACY_KEY);
  if (!legacy) return true;
  // The older flag is carried over once into the version key.
  await AsyncStorage.setItem(VERSION_KEY, String(ONBOARDING_VERSION));
  return false;
}

export async function onboardingNeeded(): Promise<boolean> {
  let needed: boolean;
  try {
    needed = await decide();
  } catch {
    // Unreadable storage must not trap the user on the slides.
    needed = false;
  }
  cache = needed;
  return needed;
}

export function onboardingNeededCached(): boolean | null {
  return cache;
}

export async function markOnboardingDone(): Promise<void> {
  setAndTell(false);
  try {
    await AsyncStorage.setItem(VERSION_KEY, String(ONBOARDING_VERSION));
  } catch {
    // The cache already says done for this page.
  }
}

export async function resetOnboarding(): Promise<void> {
  setAndTell(true);
  try {
    await AsyncStorage.multiRemove([VERSION_KEY, LEGACY_KEY]);
  } catch {
    // The cache already says due for this page.
  }
}

export function useOnboardingStatus(): { loading: boolean; needed: boolean; markDone: () => void } {
  const [state, setState] = useState(() => ({ loading: cache === null, needed: cache === true }));
  useEffect(() => {
    let alive = true;
    const listener = (needed: boolean) => setState({ loading: false, needed });
    listeners.add(listener);
    onboardingNeeded().then((needed) => {
      if (alive) setState({ loading: false, needed });
    });
    return () => {
      alive = false;
      listeners.delete(listener);
    };
  }, []);
  return { ...state, markDone: () => void markOnboardingDone() };
}

/** Forgets the page cache; for tests. */
export function __resetOnboardingCache(): void {
  cache = null;
  listeners.clear();
}
