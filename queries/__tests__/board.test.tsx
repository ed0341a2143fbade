import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { createElement, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// A call function whose answers the test releases by hand.
type Pending = { method: string; path: string; resolve: (v: unknown) => void; reject: (e: unknown) => void };
const pending: Pending[] = [];
vi.mock('../../lib/api', () => ({
  makeApi: () => (method: string, path: string) =>
    new Promise((resolve, reject) => pending.push({ method, path, resolve, reject })),
}));

import { makeQueryClient } from '../../lib/queryClient';
import { useAuthStore } from '../../stores/auth';
import { useBoard } from '../board';

const project = (id: string) => ({
  id,
  name: id,
  read_only: false,
  members: [{ id: 'u1', name: 'U', email: '', role: 'owner' }],
  columns: [{ id: id + '-inbox', name: '', type: 'gtd_inbox' }],
});

async function answer(path: string, value: unknown) {
  await waitFor(() => expect(pending.some((p) => p.path === path)).toBe(true));
  const i = pending.findIndex((p) => p.path === path);
  const [p] = pending.splice(i, 1);
  await act(async () => p.resolve(value));
}

function mount(userId: string, projectId: string) {
  useAuthStore.setState({ serverUrl: 'http://s', token: 't', user: { id: userId } as never });
  const client = makeQueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
  return renderHook(({ pid }: { pid: string }) => useBoard(pid), { wrapper, initialProps: { pid: projectId } });
}

// A board left mounted would load again under the next test's session.
afterEach(cleanup);

describe('useBoard', () => {
  it('loads once at mount, and drops a load that answers after its project stopped being current', async () => {
    const { result, rerender } = mount('u1', 'A');
    await waitFor(() => expect(pending.map((p) => p.path)).toEqual(['/api/projects/A', '/api/projects/A/labels']));
    rerender({ pid: 'B' });
    await answer('/api/projects/B', project('B'));
    await answer('/api/projects/B/labels', [{ id: 'l', name: 'x', color: '#000000' }]);
    await answer('/api/columns/B-inbox/cards', [{ id: 'b1', title: 'b', column_id: 'B-inbox' }]);
    await waitFor(() => expect(result.current.board?.projectId).toBe('B'));
    // A's slow answers land last and change nothing.
    await answer('/api/projects/A', project('A'));
    await answer('/api/projects/A/labels', []);
    await answer('/api/columns/A-inbox/cards', [{ id: 'a1', title: 'a', column_id: 'A-inbox' }]);
    await act(async () => undefined);
    expect(result.current.board?.projectId).toBe('B');
    expect(result.current.board?.columns[0].cards.map((c) => c.id)).toEqual(['b1']);
    expect(result.current.board?.owner).toBe(true);
    expect(result.current.loading).toBe(false);
    expect(pending).toEqual([]);
  });

  it('keeps what it held when a request fails, reads non-list answers as empty, and keeps unchanged cards', async () => {
    const { result } = mount('u2', 'C');
    await answer('/api/projects/C', { ...project('C'), members: 'nope', read_only: 'true' });
    await answer('/api/projects/C/labels', { not: 'a list' });
    await answer('/api/columns/C-inbox/cards', null);
    await waitFor(() => expect(result.current.board).not.toBeNull());
    expect(result.current.board).toMatchObject({ projectId: 'C', labels: [], members: [], readOnly: false, owner: false });
    expect(result.current.board!.columns[0].cards).toEqual([]);

    let load!: Promise<void>;
    act(() => {
      load = result.current.reload();
    });
    await waitFor(() => expect(pending.length).toBe(2));
    const [p] = pending.splice(0, 1);
    await act(async () => p.reject(new Error('down')));
    pending.splice(0).forEach((q) => q.resolve([]));
    await act(() => load);
    expect(result.current.board?.projectId).toBe('C');
    expect(result.current.board?.columns).toHaveLength(1);
    await waitFor(() => expect(result.current.loading).toBe(false));

    // A reload that brings the same card back keeps its object; a changed card is a new one.
    const cards = [
      { id: 'k1', title: 'same', column_id: 'C-inbox' },
      { id: 'k2', title: 'old', column_id: 'C-inbox' },
    ];
    act(() => void result.current.reload());
    await answer('/api/projects/C', project('C'));
    await answer('/api/projects/C/labels', []);
    await answer('/api/columns/C-inbox/cards', cards);
    await waitFor(() => expect(result.current.board!.columns[0].cards).toHaveLength(2));
    const [k1, k2] = result.current.board!.columns[0].cards;
    act(() => void result.current.reload());
    await answer('/api/projects/C', project('C'));
    await answer('/api/projects/C/labels', []);
    await answer('/api/columns/C-inbox/cards', [{ ...cards[0] }, { ...cards[1], title: 'new' }]);
    await waitFor(() => expect(result.current.board!.columns[0].cards[1].title).toBe('new'));
    expect(result.current.board!.columns[0].cards[0]).toBe(k1);
    expect(result.current.board!.columns[0].cards[1]).not.toBe(k2);
  });

  it("reads a column back as unreadable, not empty, when no list came (the session ended on the way)", async () => {
    const { result } = mount('u3', 'D');
    await answer('/api/projects/D', project('D'));
    await answer('/api/projects/D/labels', []);
    await answer('/api/columns/D-inbox/cards', [{ id: 'd1', title: 'd', column_id: 'D-inbox' }]);
    await waitFor(() => expect(result.current.board?.columns[0].cards).toHaveLength(1));
    for (const [reply, expected] of [[null, null], [[], []]] as const) {
      let read!: Promise<unknown>;
      act(() => {
        read = result.current.reloadColumn('D-inbox');
      });
      await answer('/api/columns/D-inbox/cards', reply);
      expect(await read).toEqual(expected);
    }
    // Only the real list emptied the column.
    await waitFor(() => expect(result.current.board?.columns[0].cards).toEqual([]));
  });
});
