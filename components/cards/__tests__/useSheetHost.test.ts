import { act, renderHook } from '@testing-library/react';
import { Animated } from 'react-native';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useSheetHost } from '../useSheetHost';

afterEach(() => vi.restoreAllMocks());

const card = (id: string) => ({ id, title: id }) as never;

describe('the hosted card sheet', () => {
  it.each([
    { name: 'closes once its fade has run', finished: true, shown: null },
    { name: 'keeps a card opened while the fade runs (the open stops the fade)', finished: false, shown: 'b' },
  ])('$name', ({ finished, shown }) => {
    // The fades as the engine ends them: run to their end, or stopped by a new value.
    const ends: ((r: { finished: boolean }) => void)[] = [];
    vi.spyOn(Animated, 'timing').mockReturnValue({ start: (end?: (r: { finished: boolean }) => void) => end && ends.push(end) } as never);
    vi.spyOn(Animated, 'spring').mockReturnValue({ start: () => {} } as never);
    const { result } = renderHook(() => useSheetHost());
    act(() => result.current.openCard(card('a')));
    act(() => result.current.closeSheet());
    if (!finished) act(() => result.current.openCard(card('b')));
    act(() => ends.forEach((end) => end({ finished })));
    expect((result.current.sheetCard as { id: string } | null)?.id ?? null).toBe(shown);
  });
});
