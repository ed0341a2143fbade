import { beforeEach, describe, expect, it, vi } from 'vitest';

const store = new Map<string, string>();
let failing = false;
vi.mock('@react-native-async-storage/async-storage', () => {
  const guard = () => {
    if (failing) throw new Error('storage unavailable');
  };
  return {
    default: {
      getItem: async (k: string) => (guard(), store.has(k) ? store.get(k)! : null),
      setItem: async (k: string, v: string) => (guard(), void store.set(k, v)),
      multiRemove: async (keys: string[]) => (guard(), keys.forEach((k) => store.delete(k))),
    },
  };
});

import {
  __resetOnboardingCache,
  markOnboardingDone,
  onboardingNeeded,
  onboardingNeededCached,
  resetOnboarding,
} from '../onboarding';

beforeEach(() => {
  store.clear();
  failing = false;
  __resetOnboardingCache();
});

describe('onboardingNeeded', () => {
  it.each([
    { stored: { 'onboarding-version': '0' }, due: true },
    { stored: { 'onboarding-version': 'abc' }, due: true },
    { stored: { 'onboarding-version': '' }, due: true },
    { stored: { 'onboarding-version': '1' }, due: false },
    { stored: { 'onboarding-version': '2' }, due: false },
    { stored: { 'onboarding-version': '1beta' }, due: false },
    { stored: {}, due: true },
    { stored: { 'onboarding-done': '' }, due: true },
    { stored: { 'onboarding-version': '0', 'onboarding-done': 'true' }, due: true },
  ])('$stored → due $due', async ({ stored, due }) => {
    for (const [k, v] of Object.entries(stored)) store.set(k, v);
    expect(onboardingNeededCached()).toBeNull();
    expect(await onboardingNeeded()).toBe(due);
    expect(onboardingNeededCached()).toBe(due);
  });

  it('carries the older flag over into the version key once', async () => {
    store.set('onboarding-done', 'true');
    expect(await onboardingNeeded()).toBe(false);
    expect(store.get('onboarding-version')).toBe('1');
    expect(store.get('onboarding-done')).toBe('true');
  });

  it('counts a storage error as done', async () => {
    failing = true;
    expect(await onboardingNeeded()).toBe(false);
  });
});

describe('marking done and resetting', () => {
  it('tells the cache at once even when the write fails', async () => {
    failing = true;
    await markOnboardingDone();
    expect(onboardingNeededCached()).toBe(false);
    await resetOnboarding();
    expect(onboardingNeededCached()).toBe(true);
  });

  it('writes the version, and a reset removes both keys', async () => {
    store.set('onboarding-done', 'yes');
    await markOnboardingDone();
    expect(store.get('onboarding-version')).toBe('1');
    await resetOnboarding();
    expect(store.size).toBe(0);
    expect(await onboardingNeeded()).toBe(true);
  });
});
