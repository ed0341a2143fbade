// Writes whose answer never said what happened (a 5xx or a dropped connection after the server may have
// acted, a time-out, a success status with a page that is not JSON). The call function throws them as
// outcome-unknown without a toast; the screen reads back what it wrote to and decides from the record.
import { isOutcomeUnknown } from './api';

/** Late reads after a read-back that showed nothing: a request held in transit may still land. */
export const LATE_READS_MS = [5000, 15000] as const;

/** Reads back the write's target: true when the write shows, false when it does not, null when unreadable. */
export type ReadBack = () => Promise<boolean | null>;

export interface SettleOptions {
  /** Reads back what the write went to. */
  check: ReadBack;
  /** The write shows in a late read: the screen takes the new state (and may drop the kept text). */
  onLateApplied?: () => void;
  /** Ends the late reads, for a screen that went away or a user who wrote again. */
  signal?: AbortSignal;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

export type Settled = 'applied' | 'notShown';

async function safeCheck(check: ReadBack): Promise<boolean | null> {
  try {
    return await check();
  } catch {
    return null;
  }
}

function wait(ms: number, signal?: AbortSignal): Promise<boolean> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve(false);
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve(true);
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      resolve(false);
    };
    signal?.addEventListener('abort', stop, { once: true });
  });
}

/**
 * Reads back once now. 'applied' when the write shows; otherwise 'notShown' at once, and the late reads go
 * on in the background, calling `onLateApplied` if one of them finds the write.
 */
export async function settleUnknownWrite({
  check,
  onLateApplied,
  signal,
  lateReadsMs = LATE_READS_MS,
}: SettleOptions): Promise<Settled> {
  if ((await safeCheck(check)) === true) return 'applied';
  void (async () => {
    for (const ms of lateReadsMs) {
      if (!(await wait(ms, signal))) return;
      if ((await safeCheck(check)) === true) {
        if (!signal?.aborted) onLateApplied?.();
        return;
      }
    }
  })();
  return 'notShown';
}

export interface WriteOnceOptions<T> extends SettleOptions {
  /** Sends the write through the call function. */
  send: () => Promise<T>;
}

export type WriteResult<T> =
  | { outcome: 'done'; value: T | undefined }
  | { outcome: 'applied' }
  | { outcome: 'notShown' };

/**
 * Sends a write; on an outcome-unknown failure, reads back instead of reporting a failure. Any other error
 * (a refusal, a 4xx the server answered) is thrown to the caller as before.
 */
export async function writeAndSettle<T>({ send, ...settle }: WriteOnceOptions<T>): Promise<WriteResult<T>> {
  try {
    return { outcome: 'done', value: await send() };
  } catch (err) {
    if (!isOutcomeUnknown(err)) throw err;
    return { outcome: await settleUnknownWrite(settle) };
  }
}

/**
 * Writes keyed by their target (a column's quick add, a card's comment box) whose last outcome is still
 * unknown. A second press reads back first, so that a write the server made late is found, not doubled.
 */
export function createPendingWrites() {
  const pending = new Map<string, ReadBack>();
  return {
    mark(key: string, check: ReadBack) {
      pending.set(key, check);
    },
    clear(key: string) {
      pending.delete(key);
    },
    /** True when the pending write of `key` now shows (and forgets it). */
    async foundOnRetry(key: string): Promise<boolean> {
      const check = pending.get(key);
      if (!check) return false;
      const shown = (await safeCheck(check)) === true;
      if (shown) pending.delete(key);
      return shown;
    },
  };
}
