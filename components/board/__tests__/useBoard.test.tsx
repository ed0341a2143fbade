import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

// A call function whose answers the test releases by hand.
type Pending = { method: string; path: string; resolve: (v: unknown) => void; reject: (e: unknown) => void };
const pending: Pending[] = [];
vi.mock('../../../lib/api', () => ({
  makeApi: () => (method: string, path: string) =>
    new Promise((resolve, reject) => pending.push({ method, path, resolve, reject })),
}));

import { useProjectStore } from '../../../stores/project';
import { useBoard } from '../useBoard';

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

describe('useBoard', () => {
  it('drops a load that answers after its project stopped being current', async () => {
    useProjectStore.getState().setCurrentProject('A', 'A');
    const { result } = renderHook(() => useBoard('http://s', 't', 'u1'));
    let loadA!: Promise<void>;
    act(() => {
      loadA = result.current.loadBoard();
    });
    useProjectStore.getState().setCurrentProject('B', 'B');
    let loadB!: Promise<void>;
    act(() => {
      loadB = result.current.loadBoard();
    });
    await answer('/api/projects/B', project('B'));
    await answer('/api/projects/B/labels', [{ id: 'l', name: 'x', color: '#000000' }]);
    await answer('/api/columns/B-inbox/cards', [{ id: 'b1', title: 'b', column_id: 'B-inbox' }]);
    await act(() => loadB);
    expect(result.current.board.projectId).toBe('B');
    // A's slow answers land last and change nothing.
    await answer('/api/projects/A', project('A'));
    await answer('/api/projects/A/labels', []);
    await answer('/api/columns/A-inbox/cards', [{ id: 'a1', title: 'a', column_id: 'A-inbox' }]);
    await act(() => loadA);
    expect(result.current.board.projectId).toBe('B');
    expect(result.current.board.columns[0].cards.map((c) => c.id)).toEqual(['b1']);
    expect(result.current.board.owner).toBe(true);
    expect(result.current.loading).toBe(false);
  });

  it('keeps what it held when a request fails, and reads non-list answers as empty', async () => {
    useProjectStore.getState().setCurrentProject('C', 'C');
    const { result } = renderHook(() => useBoard('http://s', 't', 'u2'));
    let load!: Promise<void>;
    act(() => {
      load = result.current.loadBoard();
    });
    await answer('/api/projects/C', { ...project('C'), members: 'nope', read_only: 'true' });
    await answer('/api/projects/C/labels', { not: 'a list' });
    await answer('/api/columns/C-inbox/cards', null);
    await act(() => load);
    expect(result.current.board).toMatchObject({ projectId: 'C', labels: [], members: [], readOnly: false, owner: false });
    expect(result.current.board.columns[0].cards).toEqual([]);
    act(() => {
      load = result.current.loadBoard();
    });
    await waitFor(() => expect(pending.length).toBe(2));
    const [p] = pending.splice(0, 1);
    await act(async () => p.reject(new Error('down')));
    pending.splice(0).forEach((q) => q.resolve([]));
    await act(() => load);
    expect(result.current.board.projectId).toBe('C');
    expect(result.current.board.columns).toHaveLength(1);
    expect(result.current.loading).toBe(false);
  });
});
