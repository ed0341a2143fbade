import { useLayoutEffect } from 'react';
import { act, render } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

// The system colour scheme as the browser reports it, in place before any module reads it. As in Chromium, each
// query announces a change at the next frame, unless a read of its `matches` has already brought it up to date.
const system = vi.hoisted(() => {
  type Listener = (e: { matches: boolean }) => void;
  let dark = false;
  const queries: { known: boolean; listeners: Set<Listener> }[] = [];
  (globalThis as any).matchMedia = (media: string) => {
    const q = { known: dark, listeners: new Set<Listener>() };
    if (media.includes('prefers-color-scheme')) queries.push(q);
    return {
      media,
      get matches() {
        if (!media.includes('prefers-color-scheme')) return false;
        q.known = dark;
        return dark;
      },
      addEventListener: (_: string, l: Listener) => q.listeners.add(l),
      removeEventListener: (_: string, l: Listener) => q.listeners.delete(l),
      addListener: (l: Listener) => q.listeners.add(l),
      removeListener: (l: Listener) => q.listeners.delete(l),
    };
  };
  return {
    change(next: boolean) {
      dark = next;
    },
    frame() {
      for (const q of queries) {
        if (q.known === dark) continue;
        q.known = dark;
        q.listeners.forEach((l) => l({ matches: dark }));
      }
    },
  };
});

import { useIsDark } from '../theme';
import { usePrefsStore } from '../../stores/prefs';

function Shown({ id = 'scheme' }: { id?: string }) {
  return <span data-testid={id}>{useIsDark() ? 'dark' : 'light'}</span>;
}

beforeEach(() => {
  system.change(false);
  system.frame();
  usePrefsStore.setState({ prefs: { theme: 'system' } } as never);
});

describe('useIsDark under the "system" theme', () => {
  it('follows the system scheme while mounted', () => {
    const { getByTestId, unmount } = render(<Shown />);
    expect(getByTestId('scheme').textContent).toBe('light');
    system.change(true);
    act(() => system.frame());
    expect(getByTestId('scheme').textContent).toBe('dark');
    system.change(false);
    act(() => system.frame());
    expect(getByTestId('scheme').textContent).toBe('light');
    unmount();
  });

  it('keeps a change announced after the first drawing and before the effects run', () => {
    // A sibling's layout effect runs after the DOM is written and before the passive effects subscribe.
    function ChangesAtOnce() {
      useLayoutEffect(() => {
        system.change(true);
        system.frame();
      }, []);
      return null;
    }
    const { getByTestId, unmount } = render(
      <>
        <Shown />
        <ChangesAtOnce />
      </>,
    );
    expect(getByTestId('scheme').textContent).toBe('dark');
    unmount();
  });

  it('keeps a change for every screen when another one is drawn before the next frame', () => {
    const { getByTestId, rerender, unmount } = render(<Shown id="first" />);
    system.change(true);
    rerender(
      <>
        <Shown id="first" />
        <Shown id="later" />
      </>,
    );
    act(() => system.frame());
    expect(getByTestId('first').textContent).toBe('dark');
    expect(getByTestId('later').textContent).toBe('dark');
    unmount();
  });
});
