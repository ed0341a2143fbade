import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Later<T> = { promise: Promise<T>; resolve: (v: T) => void };
function later<T>(): Later<T> {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const h = vi.hoisted(() => ({
  language: null as null | { promise: Promise<string>; resolve: (v: string) => void },
  onboarding: null as null | { promise: Promise<boolean>; resolve: (v: boolean) => void },
  fonts: null as null | { promise: Promise<void>; resolve: (v: void) => void },
  hydrated: false,
  hydrationListener: null as null | (() => void),
  changeLanguage: (_code: string) => Promise.resolve(),
}));

vi.mock('../../i18n', () => ({
  default: { changeLanguage: (code: string) => h.changeLanguage(code) },
  loadSavedLanguage: () => h.language!.promise,
}));
vi.mock('../../stores/auth', () => ({
  authHydrated: () => h.hydrated,
  onAuthHydrated: (cb: () => void) => {
    if (h.hydrated) {
      cb();
      return () => {};
    }
    h.hydrationListener = cb;
    return () => {
      h.hydrationListener = null;
    };
  },
}));
vi.mock('../../lib/onboarding', () => ({ onboardingNeeded: () => h.onboarding!.promise }));
vi.mock('../../lib/iconFonts', () => ({ loadIconFonts: () => h.fonts!.promise }));

import { useStartGate } from '../startGate';

const NEVER = Infinity;

beforeEach(() => {
  vi.useFakeTimers();
  h.language = later<string>();
  h.onboarding = later<boolean>();
  h.fonts = later<void>();
  h.hydrated = false;
  h.hydrationListener = null;
  h.changeLanguage = vi.fn(() => Promise.resolve());
});
afterEach(() => {
  vi.useRealTimers();
});

async function at(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms - Date.now() + start);
  });
}
let start = 0;

describe('start-up gate', () => {
  it.each([
    { name: 'everything ready at 300 ms', language: 300, session: 300, onboarding: 300, opens: 2000 },
    { name: 'the session already restored', language: 0, session: 'already', onboarding: 0, opens: 2000 },
    { name: 'the language read at 3000 ms', language: 3000, session: 100, onboarding: 100, opens: 3000 },
    { name: 'the onboarding read at 5000 ms', language: 100, session: 100, onboarding: 5000, opens: 5000 },
    { name: 'the session never restored', language: 100, session: NEVER, onboarding: 100, opens: 6000 },
    { name: 'the onboarding read hangs', language: 100, session: 100, onboarding: NEVER, opens: 6000 },
    { name: 'nothing answers', language: NEVER, session: NEVER, onboarding: NEVER, opens: 6000 },
    { name: 'the icon fonts in at 2500 ms', language: 100, session: 100, onboarding: 100, fonts: 2500, opens: 2500 },
    { name: 'the icon fonts never in', language: 100, session: 100, onboarding: 100, fonts: NEVER, opens: 6000 },
  ])('$name: opens at $opens ms', async ({ language, session, onboarding, fonts = 0, opens }) => {
    if (session === 'already') h.hydrated = true;
    start = Date.now();
    const events: [number, () => void][] = [
      [language as number, () => h.language!.resolve('en')],
      [onboarding as number, () => h.onboarding!.resolve(false)],
      [fonts, () => h.fonts!.resolve()],
    ];
    if (typeof session === 'number') events.push([session, () => h.hydrationListener?.()]);
    const { result } = renderHook(() => useStartGate());
    const due = events.filter(([t]) => t !== NEVER).sort((a, b) => a[0] - b[0]);
    for (const [t, fire] of due.filter(([t]) => t < opens)) {
      if (t > 0) await at(t);
      await act(async () => fire());
      expect(result.current).toBe(false);
    }
    await at(opens - 1);
    expect(result.current).toBe(false);
    await at(opens);
    for (const [, fire] of due.filter(([t]) => t === opens)) await act(async () => fire());
    expect(result.current).toBe(true);
    await at(10000);
    expect(result.current).toBe(true);
  });

  it('a language read that arrives after the forced opening still switches the language', async () => {
    start = Date.now();
    h.hydrated = true;
    const { result } = renderHook(() => useStartGate());
    await act(async () => h.onboarding!.resolve(true));
    await act(async () => h.fonts!.resolve());
    await at(6000);
    expect(result.current).toBe(true);
    expect(h.changeLanguage).not.toHaveBeenCalled();
    await act(async () => h.language!.resolve('ko'));
    expect(h.changeLanguage).toHaveBeenCalledWith('ko');
  });

  it('unmounting cancels both timers and the subscription', async () => {
    start = Date.now();
    const { unmount } = renderHook(() => useStartGate());
    expect(h.hydrationListener).not.toBeNull();
    unmount();
    expect(h.hydrationListener).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });
});
