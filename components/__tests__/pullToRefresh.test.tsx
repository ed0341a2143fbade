import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { dragPull, PULL_THRESHOLD, PullToRefresh, wheelPull } from '../PullToRefresh';

afterEach(cleanup);

describe('pull gestures', () => {
  it.each([
    { dx: 0, dy: 90, pulls: true },
    { dx: 40, dy: 90, pulls: true },
    { dx: 120, dy: 90, pulls: false },
    { dx: -200, dy: 100, pulls: false },
    { dx: 0, dy: -90, pulls: false },
  ])('a drag of ($dx, $dy) pulls: $pulls', ({ dx, dy, pulls }) => {
    expect(dragPull(dx, dy) >= PULL_THRESHOLD).toBe(pulls);
  });

  it('the wheel pulls upward only, up to one and a half thresholds', () => {
    expect(wheelPull(0, -40)).toBe(40);
    expect(wheelPull(100, -40)).toBe(PULL_THRESHOLD * 1.5);
    expect(wheelPull(60, 10)).toBe(0);
  });
});

function Host({ release }: { release: { done?: () => void } }) {
  const [refreshing, setRefreshing] = useState(false);
  const [runs, setRuns] = useState(0);
  return (
    <PullToRefresh
      refreshing={refreshing}
      testID="p"
      onRefresh={async () => {
        setRefreshing(true);
        setRuns((n) => n + 1);
        await new Promise<void>((ok) => (release.done = ok));
        setRefreshing(false);
      }}
    >
      <div data-testid="runs">{runs}</div>
    </PullToRefresh>
  );
}

describe('PullToRefresh', () => {
  it('five quick wheel notches refresh once and leave no spinner once the refresh ends', async () => {
    const release: { done?: () => void } = {};
    const { getByTestId, queryByTestId } = render(<Host release={release} />);
    const root = getByTestId('p');
    // All five within one task: the host has not drawn its refreshing state in between.
    act(() => {
      for (let i = 0; i < 5; i++) fireEvent.wheel(root, { deltaY: -40 });
    });
    expect(getByTestId('runs').textContent).toBe('1');
    await act(async () => release.done!());
    expect(queryByTestId('p-spinner')).toBeNull();
  });

  it('a sideways mouse drag does not refresh; a downward one does', async () => {
    const release: { done?: () => void } = {};
    const { getByTestId } = render(<Host release={release} />);
    const root = getByTestId('p');
    const drag = (dx: number, dy: number) =>
      act(() => {
        fireEvent.pointerDown(root, { pointerType: 'mouse', button: 0, pointerId: 1, clientX: 100, clientY: 100 });
        fireEvent.pointerMove(root, { pointerType: 'mouse', pointerId: 1, clientX: 100 + dx, clientY: 100 + dy });
        fireEvent.pointerUp(root, { pointerType: 'mouse', pointerId: 1, clientX: 100 + dx, clientY: 100 + dy });
      });
    drag(300, 90);
    expect(getByTestId('runs').textContent).toBe('0');
    drag(10, 90);
    expect(getByTestId('runs').textContent).toBe('1');
    await act(async () => release.done!());
  });
});
