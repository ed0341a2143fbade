import { act, renderHook } from '@testing-library/react';
import { Animated } from 'react-native';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useBoardSheet } from '../useBoardSheet';

afterEach(() => vi.restoreAllMocks());

const card = (id: string) => ({ id, title: id }) as never;

describe("the board's card sheet", () => {
  it.each([
    { name: 'closes once its fade has run', finished: true, reopen: null, shown: null },
    { name: 'keeps another card opened while the fade runs (the open stops the fade)', finished: false, reopen: 'b', shown: 'b' },
    { name: 'keeps the same card opened again while the fade runs', finished: false, reopen: 'a', shown: 'a' },
  ])('$name', ({ finished, reopen, shown }) => {
    // The fades as the engine ends them: run to their end, or stopped by a new value.
    const ends: ((r: { finished: boolean }) => void)[] = [];
    vi.spyOn(Animated, 'timing').mockReturnValue({ start: (end?: (r: { finished: boolean }) => void) => end && ends.push(end) } as never);
    vi.spyOn(Animated, 'spring').mockReturnValue({ start: () => {} } as never);
    const { result } = renderHook(() => useBoardSheet([], null, false));
    act(() => result.current.open(card('a')));
    act(() => result.current.close());
    if (reopen) act(() => result.current.open(card(reopen)));
    act(() => ends.forEach((end) => end({ finished })));
    expect((result.current.card as { id: string } | null)?.id ?? null).toBe(shown);
  });
});
