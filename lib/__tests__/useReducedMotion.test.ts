import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useReducedMotion } from '../useReducedMotion';

afterEach(() => vi.unstubAllGlobals());

function mediaQuery(initial: boolean) {
  const listeners = new Set<(e: { matches: boolean }) => void>();
  const mq = {
    matches: initial,
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.delete(l),
    fire: (matches: boolean) => listeners.forEach((l) => l({ matches })),
    listeners,
  };
  const matchMedia = vi.fn(() => mq);
  vi.stubGlobal('matchMedia', matchMedia);
  return { mq, matchMedia };
}

describe('useReducedMotion', () => {
  it('false on the first render, then the reported value, following changes until unmount', () => {
    const { mq, matchMedia } = mediaQuery(true);
    const seen: boolean[] = [];
    const { result, unmount } = renderHook(() => {
      const v = useReducedMotion();
      seen.push(v);
      return v;
    });
    expect(seen[0]).toBe(false);
    expect(result.current).toBe(true);
    expect(matchMedia).toHaveBeenCalledWith('(prefers-reduced-motion: reduce)');
    act(() => mq.fire(false));
    expect(result.current).toBe(false);
    unmount();
    expect(mq.listeners.size).toBe(0);
  });

  it('counts as on where media queries are unavailable', () => {
    vi.stubGlobal('matchMedia', undefined);
    const { result } = renderHook(() => useReducedMotion());
    expect(result.current).toBe(true);
  });
});
