import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

import { createPendingWrites, settleUnknownWrite, writeAndSettle } from '../writeOutcome';


beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('settleUnknownWrite', () => {
  it.each([
    { name: 'shown at once', reads: [true], result: 'applied', late: 0, calls: 1 },
    { name: 'shown at the first late read', reads: [false, true], result: 'notShown', late: 1, calls: 2 },
    { name: 'shown at the second late read, after an unreadable one', reads: [false, null, true], result: 'notShown', late: 1, calls: 3 },
    { name: 'never shown', reads: [false, false, false], result: 'notShown', late: 0, calls: 3 },
    { name: 'a read that throws counts as unreadable', reads: ['throw', false, true], result: 'notShown', late: 1, calls: 3 },
  ])('$name', async ({ reads, result, late, calls }) => {
    let i = 0;
    const check = vi.fn(async () => {
      const r = reads[i++];
      if (r === 'throw') throw new Error('read failed');
      return r as boolean | null;
    });
    const onLateApplied = vi.fn();
    await expect(settleUnknownWrite({ check, onLateApplied })).resolves.toBe(result);
    await vi.advanceTimersByTimeAsync(4999);
    expect(check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(20000);
    expect(check).toHaveBeenCalledTimes(calls);
    expect(onLateApplied).toHaveBeenCalledTimes(late);
  });

  it('stops its late reads when the signal aborts', async () => {
    const check = vi.fn(async () => false);
    const stop = new AbortController();
    await settleUnknownWrite({ check, signal: stop.signal });
    stop.abort();
    await vi.advanceTimersByTimeAsync(30000);
    expect(check).toHaveBeenCalledTimes(1);
  });
});

describe('writeAndSettle', () => {
  it('passes other failures through and reads back nothing', async () => {
    const check = vi.fn(async () => true);
    await expect(writeAndSettle({ send: async () => Promise.reject(new Error('refused')), check })).rejects.toThrow('refused');
    expect(check).not.toHaveBeenCalled();
  });

  it('returns the answer of a write that succeeded', async () => {
    await expect(writeAndSettle({ send: async () => 7, check: async () => false })).resolves.toEqual({ outcome: 'done', value: 7 });
  });
});

describe('createPendingWrites', () => {
  it('finds a pending write on a retry once, then forgets it', async () => {
    const pending = createPendingWrites();
    let shown = false;
    pending.mark('col-1', async () => shown);
    await expect(pending.foundOnRetry('col-1')).resolves.toBe(false);
    shown = true;
    await expect(pending.foundOnRetry('col-1')).resolves.toBe(true);
    await expect(pending.foundOnRetry('col-1')).resolves.toBe(false);
    await expect(pending.foundOnRetry('other')).resolves.toBe(false);
  });
});
