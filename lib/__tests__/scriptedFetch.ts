import { vi } from 'vitest';

// A fetch that answers from a script, honours abort signals and records each
// request with the (fake) time it was sent.

export type Answer =
  | { status: number; body?: string; headAfter?: number; bodyAfter?: number; bodyNeverEnds?: boolean }
  | 'network'
  | 'hang';

export interface SentRequest {
  at: number;
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  refresh: boolean;
}

export function json(status: number, value: unknown, extra: Partial<{ headAfter: number; bodyAfter: number }> = {}): Answer {
  return { status, body: JSON.stringify(value), ...extra };
}

export function installScriptedFetch(script: { api?: Answer[]; refresh?: Answer[] }) {
  const api = [...(script.api ?? [])];
  const refresh = [...(script.refresh ?? [])];
  const sent: SentRequest[] = [];
  const t0 = Date.now();
  const fetchMock = vi.fn((url: string, init: RequestInit = {}) => {
    const isRefresh = String(url).endsWith('/api/auth/refresh');
    const answer = (isRefresh ? refresh : api).shift() ?? { status: 599, body: 'unscripted' };
    sent.push({
      at: Date.now() - t0,
      url: String(url),
      method: String(init.method ?? 'GET'),
      headers: { ...((init.headers as Record<string, string>) ?? {}) },
      body: init.body,
      refresh: isRefresh,
    });
    return new Promise((resolve, reject) => {
      const signal = init.signal;
      const onAbort = () => reject(new DOMException('This operation was aborted', 'AbortError'));
      if (signal?.aborted) return onAbort();
      signal?.addEventListener('abort', onAbort);
      if (answer === 'network') return reject(new TypeError('Failed to fetch'));
      if (answer === 'hang') return;
      const deliver = () => {
        signal?.removeEventListener('abort', onAbort);
        const { status, body = '', bodyAfter = 0, bodyNeverEnds = false } = answer;
        resolve({
          status,
          ok: status >= 200 && status <= 299,
          // As a real body: an abort while it is read rejects the read.
          text: () =>
            bodyAfter || bodyNeverEnds
              ? new Promise<string>((r, fail) => {
                  const aborted = () => fail(new DOMException('signal is aborted without reason', 'AbortError'));
                  if (signal?.aborted) return aborted();
                  signal?.addEventListener('abort', aborted);
                  if (!bodyNeverEnds) setTimeout(() => r(body), bodyAfter);
                })
              : Promise.resolve(body),
        });
      };
      if (answer.headAfter) setTimeout(deliver, answer.headAfter);
      else deliver();
    });
  });
  vi.stubGlobal('fetch', fetchMock);
  return { sent, fetchMock, apiLeft: api, refreshLeft: refresh };
}

/** Runs every timer until the promise settles; returns its outcome. */
export async function settle<T>(p: Promise<T>): Promise<{ ok: true; value: T } | { ok: false; error: any }> {
  const out = p.then(
    (value) => ({ ok: true as const, value }),
    (error) => ({ ok: false as const, error }),
  );
  await vi.runAllTimersAsync();
  return out;
}
