import { describe, expect, it, vi } from 'vitest';
import { act } from '@testing-library/react';
import Batchinator from '../listBatches';
import { inTransition } from './transitionWatch';

vi.mock('react', async (original) => (await import('./transitionWatch')).watched(await original()));

const settle = (ms = 80) => act(() => new Promise((ok) => setTimeout(ok, ms)));

describe('list batches', () => {
  it('runs once for many schedules, after its delay', async () => {
    // The delay itself is under test: the clock is the test's, not the machine's.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestIdleCallback', 'cancelIdleCallback'] });
    try {
      let runs = 0;
      const batch = new Batchinator(() => runs++, 20);
      batch.schedule();
      batch.schedule();
      batch.schedule();
      await act(() => vi.advanceTimersByTimeAsync(19));
      expect(runs).toBe(0);
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(runs).toBe(1);
      batch.schedule();
      await act(() => vi.advanceTimersByTimeAsync(19));
      expect(runs).toBe(1);
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(runs).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('runs a pending batch at once when disposed, and drops it when aborted', async () => {
    let runs = 0;
    const batch = new Batchinator(() => runs++, 20);
    batch.schedule();
    batch.dispose();
    expect(runs).toBe(1);
    batch.schedule();
    batch.dispose({ abort: true });
    await settle();
    expect(runs).toBe(1);
  });

  it('runs the batch inside a transition, so React draws its rows in slices', async () => {
    let inside = false;
    const batch = new Batchinator(() => {
      inside = inTransition();
    }, 0);
    batch.schedule();
    await settle(40);
    expect(inside).toBe(true);
  });
});
