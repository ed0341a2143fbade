import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { INPUT_PAUSE_MS, useFieldText } from '../fieldText';

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance', 'Date'] }));
afterEach(() => vi.useRealTimers());

/** A key as the engine hands it over: its keydown, then the field's new text. */
function key(field: ReturnType<typeof useFieldText>, text: string) {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: text.slice(-1) }));
  field.onChangeText(text);
}

describe('a field read once its keys have arrived', () => {
  it.each([
    { name: 'nothing typed lately: at once', keys: 0, gap: 0, waits: 0 },
    { name: 'keys still coming close together: after the last one and a pause', keys: 5, gap: 120, waits: 5 * 120 + INPUT_PAUSE_MS },
    { name: 'keys that never stop: no later than 3 s', keys: 40, gap: 110, waits: 3000 },
  ])('$name', async ({ keys, gap, waits }) => {
    const { result } = renderHook(() => useFieldText());
    const field = result.current;
    act(() => key(field, 'a'));
    if (!keys) await act(() => vi.advanceTimersByTimeAsync(INPUT_PAUSE_MS));
    const started = performance.now();
    let text: string | null = null;
    let at = 0;
    void field.settled().then((t) => {
      text = t;
      at = performance.now() - started;
    });
    let typed = 'a';
    for (let i = 0; i < keys; i++) {
      await act(() => vi.advanceTimersByTimeAsync(gap));
      if (text === null) act(() => key(field, (typed += 'b')));
    }
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(text).toBe(waits >= 3000 ? typed.slice(0, 1 + Math.floor(3000 / gap)) : typed);
    expect(at).toBeGreaterThanOrEqual(waits - 1);
    // The pause is looked at on a timer: a little late, never early.
    expect(at).toBeLessThanOrEqual(waits + 100);
  });
});
