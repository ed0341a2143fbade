import { act, cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The animation library swaps in instant animations under NODE_ENV "test";
// the real ones are needed to measure the fades.
const savedEnv = vi.hoisted(() => {
  const env = process.env.NODE_ENV;
  process.env.NODE_ENV = 'development';
  return env;
});
afterAll(() => {
  process.env.NODE_ENV = savedEnv;
});

// The insets come from the root layout's provider; a fixed top inset of 20 here.
vi.mock('react-native-safe-area-context', () => ({
  SafeAreaProvider: ({ children }: { children: unknown }) => children,
  useSafeAreaInsets: () => ({ top: 20, left: 0, right: 0, bottom: 0 }),
}));
import { SafeAreaProvider } from 'react-native-safe-area-context';
import ToastBanner from '../ToastBanner';
import { showToast, useToastStore } from '../../stores/toast';

const metrics = { frame: { x: 0, y: 0, width: 800, height: 600 }, insets: { top: 20, left: 0, right: 0, bottom: 0 } };

function setReducedMotion(on: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: on && query === '(prefers-reduced-motion: reduce)',
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

beforeEach(() => {
  vi.useFakeTimers();
  // Animation frames on the fake clock, so that the fades follow it.
  vi.stubGlobal('requestAnimationFrame', (cb: (t: number) => void) => setTimeout(() => cb(Date.now()), 16));
  vi.stubGlobal('cancelAnimationFrame', (id: ReturnType<typeof setTimeout>) => clearTimeout(id));
  useToastStore.setState({ message: null, type: 'error' });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

type Step = { at: number; show: [string, ('error' | 'info' | 'success')?] };
interface Row {
  name: string;
  reduced?: boolean;
  steps: Step[];
  /** [time, text on screen (null: nothing drawn)] */
  checks: [number, string | null][];
}

const rows: Row[] = [
  {
    name: 'one toast stays 3000 ms, then fades out over 250 ms',
    steps: [{ at: 0, show: ['Saved'] }],
    checks: [[0, 'Saved'], [2999, 'Saved'], [3200, 'Saved'], [3300, null]],
  },
  {
    name: 'a second toast 1 s later replaces the first at once and stays 3000 ms from its arrival',
    steps: [{ at: 0, show: ['First'] }, { at: 1000, show: ['Second', 'success'] }],
    checks: [[1000, 'Second'], [3500, 'Second'], [4100, 'Second'], [4300, null]],
  },
  {
    name: 'a toast during the fade-out stays its full time',
    steps: [{ at: 0, show: ['First'] }, { at: 3100, show: ['Second'] }],
    checks: [[3100, 'Second'], [6000, 'Second'], [6300, 'Second'], [6400, null]],
  },
  {
    name: 'the same text again does not restart the display time',
    steps: [{ at: 0, show: ['Same'] }, { at: 2000, show: ['Same'] }],
    checks: [[2500, 'Same'], [3300, null]],
  },
  {
    name: 'reduced motion: no animation, still 3000 ms',
    reduced: true,
    steps: [{ at: 0, show: ['Calm'] }],
    checks: [[10, 'Calm'], [2999, 'Calm'], [3000, null]],
  },
];

describe('toast banner timing', () => {
  it.each(rows)('$name', async ({ reduced = false, steps, checks }) => {
    setReducedMotion(reduced);
    const view = render(
      <SafeAreaProvider initialMetrics={metrics}>
        <ToastBanner />
      </SafeAreaProvider>,
    );
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    let now = 0;
    const events = [
      ...steps.map((s) => ({ at: s.at, run: () => showToast(...s.show) })),
      ...checks.map(([at, text]) => ({
        at,
        run: () => {
          const banner = view.queryByTestId('toast-banner');
          expect({ at, text: banner ? banner.textContent : null }).toEqual({ at, text });
        },
      })),
    ].sort((a, b) => a.at - b.at);
    for (const e of events) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(e.at - now);
      });
      now = e.at;
      act(() => e.run());
    }
    view.unmount();
  });

  it.each([
    ['error', /^rgba?\(26, 26, 26(, 1(\.0+)?)?\)$/, 'alert', 'assertive'],
    ['info', /^rgba?\(26, 26, 26(, 1(\.0+)?)?\)$/, 'status', 'polite'],
    ['success', /^rgba?\(22, 101, 52(, 1(\.0+)?)?\)$/, 'status', 'polite'],
  ] as const)('type %s is drawn on %s inside the %s region, there before it', async (type, background, role, live) => {
    setReducedMotion(true);
    const view = render(
      <SafeAreaProvider initialMetrics={metrics}>
        <ToastBanner />
      </SafeAreaProvider>,
    );
    const region = view.container.querySelector(`[role="${role}"]`);
    expect(region?.getAttribute('aria-live')).toBe(live);
    expect(region?.textContent).toBe('');
    act(() => showToast('Hello', type));
    const banner = view.getByTestId('toast-banner');
    expect(getComputedStyle(banner).backgroundColor).toMatch(background);
    // The text arrives in a region already there: the same node, now holding the toast and nothing else.
    expect(banner.parentElement).toBe(region);
    expect(view.container.querySelectorAll('[aria-live]')).toHaveLength(2);
    expect(Array.from(view.container.querySelectorAll('[aria-live]')).map((r) => r.textContent)).toEqual(role === 'status' ? ['Hello', ''] : ['', 'Hello']);
    view.unmount();
  });

  it('a new type with the same text changes the colour only', () => {
    showToast('Same', 'error');
    showToast('Same', 'success');
    expect(useToastStore.getState()).toMatchObject({ message: 'Same', type: 'success' });
    useToastStore.getState().hide();
    expect(useToastStore.getState()).toMatchObject({ message: null, type: 'success' });
  });
});
