import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../../i18n', () => ({ default: { t: (key: string) => key } }));
vi.mock('../../../lib/api', async (original) => ({
  ...(await original<typeof import('../../../lib/api')>()),
  isOutcomeUnknown: (e: unknown) => (e as { unknownOutcome?: boolean } | null)?.unknownOutcome === true,
}));
const toasts: string[] = [];
vi.mock('../../../stores/toast', () => ({ showToast: (m: string) => toasts.push(m) }));
vi.mock('../../../lib/notices', () => ({ reportApiNotice: ({ message }: { message: string }) => toasts.push(message) }));

import { useQuickAdd } from '../useQuickAdd';
import type { Card } from '../../../lib/records';

const lost = () => Object.assign(new Error('lost'), { unknownOutcome: true });
const card = (id: string, title: string) => ({ id, title, column_id: 'inbox' }) as Card;

/** A column on a server that makes the card `appliesAfter` reads after the POST (never with -1). */
let made = 0;

function world(appliesAfter: number) {
  const server: Card[] = [card('old', 'Ancienne')];
  // Every card the server makes has an id of its own, across the tests too.
  const fresh = (title: string) => card('new' + ++made, title);
  let reads = 0;
  const posts: string[] = [];
  const api = vi.fn(async (method: string, _path: string, body?: { title: string }) => {
    if (method === 'POST') {
      posts.push(body!.title);
      if (appliesAfter === 0) server.push(fresh(body!.title));
      throw lost();
    }
    return null;
  });
  const reloadColumn = vi.fn(async () => {
    reads++;
    if (appliesAfter > 0 && reads === appliesAfter + 1 && posts.length) server.push(fresh(posts[0]));
    return [...server];
  });
  return { api, reloadColumn, posts, server };
}

function mount(w: ReturnType<typeof world>) {
  const columns = [{ id: 'inbox', name: '', type: 'gtd_inbox', cards: [card('old', 'Ancienne')] }];
  const client = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(
    () => useQuickAdd({ columns, postCard: (id: string, title: string) => w.api('POST', `/api/columns/${id}/cards`, { title }) as never, reload: async () => undefined, reloadColumn: w.reloadColumn }),
    { wrapper },
  );
}

async function type(result: { current: ReturnType<typeof useQuickAdd> }, text: string) {
  act(() => result.current.open('inbox'));
  act(() => result.current.onChangeText(text));
}

beforeEach(() => {
  vi.useFakeTimers();
  toasts.length = 0;
});
afterEach(() => vi.useRealTimers());

describe('quick add with an answer that never came', () => {
  it('the read-back shows the card: the row closes, nothing is reported', async () => {
    const w = world(0);
    const { result } = mount(w);
    await type(result, ' Vélo ');
    await act(() => result.current.submit());
    expect(result.current.columnId).toBeNull();
    expect(toasts).toEqual([]);
    expect(w.posts).toEqual(['Vélo']);
  });

  it('not shown: the text stays with the notice; the read at 5 s finds the late card and closes the row', async () => {
    const w = world(1);
    const { result } = mount(w);
    await type(result, 'Vélo');
    await act(() => result.current.submit());
    expect(result.current).toMatchObject({ columnId: 'inbox', blank: false, busy: false });
    expect(result.current.read()).toBe('Vélo');
    expect(toasts).toEqual(['common.maybeNotSaved']);
    await act(() => vi.advanceTimersByTimeAsync(4999));
    expect(result.current.columnId).toBe('inbox');
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current.columnId).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(20000));
    expect(w.reloadColumn).toHaveBeenCalledTimes(2);
    expect(w.posts).toHaveLength(1);
  });

  it('pressed again before the late read: it reads back first and, finding the card, sends nothing', async () => {
    const w = world(1);
    const { result } = mount(w);
    await type(result, 'Vélo');
    await act(() => result.current.submit());
    await act(() => result.current.submit());
    expect(w.posts).toHaveLength(1);
    expect(result.current.columnId).toBeNull();
    expect(w.server.filter((k) => k.title === 'Vélo')).toHaveLength(1);
  });

  it('pressed again and still not shown: sent once more; a press while it runs does nothing', async () => {
    const w = world(-1);
    const { result } = mount(w);
    await type(result, 'Vélo');
    await act(() => result.current.submit());
    await act(async () => {
      const first = result.current.submit();
      await result.current.submit();
      await first;
    });
    expect(w.posts).toHaveLength(2);
    expect(result.current.read()).toBe('Vélo');
  });
});
