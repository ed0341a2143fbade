import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from '@testing-library/react';
import { useRef } from 'react';
import useElementLayout, { measureResized, type LayoutEvent } from '../elementLayout';
import { inTransition } from './transitionWatch';

vi.mock('react', async (original) => (await import('./transitionWatch')).watched(await original()));

type Box = { left?: number; top?: number; width?: number; height?: number; scrollLeft?: number; scrollTop?: number };

/** Gives an element the offsets a browser's layout would, and counts how often they are read. */
function place(el: HTMLElement, box: Box, offsetParent: HTMLElement | null, reads?: Map<HTMLElement, number>) {
  const count = () => reads?.set(el, (reads.get(el) ?? 0) + 1);
  const props: Record<string, () => unknown> = {
    offsetLeft: () => (count(), box.left ?? 0),
    offsetTop: () => box.top ?? 0,
    offsetWidth: () => box.width ?? 0,
    offsetHeight: () => box.height ?? 0,
    offsetParent: () => offsetParent,
    clientLeft: () => 0,
    clientTop: () => 0,
    scrollLeft: () => box.scrollLeft ?? 0,
    scrollTop: () => box.scrollTop ?? 0,
  };
  for (const [name, get] of Object.entries(props)) Object.defineProperty(el, name, { configurable: true, get });
}

function withHandler(el: HTMLElement) {
  const events: LayoutEvent[] = [];
  (el as any).__reactLayoutHandler = (e: LayoutEvent) => events.push(e);
  return events;
}

describe('measured layouts', () => {
  let list: HTMLElement;
  let rows: HTMLElement[];
  let reads: Map<HTMLElement, number>;

  beforeEach(() => {
    vi.useFakeTimers();
    reads = new Map();
    // A list scrolled by 30 px inside a page: the scroll moves its rows up, relative to the list
    // and in the window.
    const page = document.createElement('div');
    list = document.createElement('div');
    page.appendChild(list);
    document.body.appendChild(page);
    place(page, { left: 100, top: 50 }, null, reads);
    place(list, { top: 10, scrollTop: 30 }, page, reads);
    rows = [0, 1, 2].map((i) => {
      const row = document.createElement('div');
      list.appendChild(row);
      place(row, { top: i * 110, width: 300, height: 100 }, list, reads);
      return row;
    });
  });
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('reads every resized view in one pass and delivers them together in one task', () => {
    const events = rows.map(withHandler);
    measureResized(rows);
    expect(events.every((e) => e.length === 0)).toBe(true);
    expect(vi.getTimerCount()).toBe(1);
    vi.runAllTimers();
    expect(events.map((e) => e.length)).toEqual([1, 1, 1]);
    expect(events[2][0].nativeEvent.layout).toEqual({ x: 0, y: 190, width: 300, height: 100, left: 100, top: 250 });
    expect(events[1][0].nativeEvent.target).toBe(rows[1]);
  });

  it('delivers inside a transition, so that what the views change in answer is drawn in slices', () => {
    let inside: boolean | null = null;
    (rows[0] as any).__reactLayoutHandler = () => (inside = inTransition());
    measureResized([rows[0]]);
    vi.runAllTimers();
    expect(inside).toBe(true);
  });

  it('reads the shared ancestors once a pass, not once a view', () => {
    rows.forEach(withHandler);
    measureResized(rows);
    // The list is every row's offset parent and parent node: read once as each, whatever the
    // number of rows (measuring each row on its own read it twice a row).
    expect(reads.get(list)).toBe(2);
  });

  it('reports a view resized twice before the delivery once, with its latest size', () => {
    const events = withHandler(rows[0]);
    measureResized([rows[0]]);
    place(rows[0], { top: 0, width: 300, height: 140 }, list);
    measureResized([rows[0]]);
    vi.runAllTimers();
    expect(events).toHaveLength(1);
    expect(events[0].nativeEvent.layout.height).toBe(140);
  });

  it('delivers nothing to a view that went away or lost its handler meanwhile', () => {
    const gone = withHandler(rows[0]);
    const cleared = withHandler(rows[1]);
    const kept = withHandler(rows[2]);
    measureResized(rows);
    rows[0].remove();
    (rows[1] as any).__reactLayoutHandler = undefined;
    vi.runAllTimers();
    expect([gone.length, cleared.length, kept.length]).toEqual([0, 0, 1]);
  });

  it('skips views without a handler, and a node with no parent', () => {
    const lone = document.createElement('div');
    withHandler(lone);
    measureResized([rows[0], lone]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the layout hook', () => {
  const observed = new Set<Element>();
  let callback: ((entries: { target: Element }[]) => void) | null = null;

  beforeEach(() => {
    // One observer for the whole page, as the module creates it on first use.
    (window as any).ResizeObserver = class {
      constructor(cb: typeof callback) {
        callback = cb;
      }
      observe(el: Element) {
        observed.add(el);
      }
      unobserve(el: Element) {
        observed.delete(el);
      }
      disconnect() {}
    };
  });

  function Probe({ onLayout }: { onLayout?: (e: LayoutEvent) => void }) {
    const ref = useRef<HTMLDivElement | null>(null);
    useElementLayout(ref as any, onLayout);
    return <div ref={ref} data-testid="probe" />;
  }

  it('observes a view only when it has a handler, and lets it go when it unmounts', async () => {
    const plain = render(<Probe />);
    expect(observed.size).toBe(0);
    plain.unmount();

    const seen: LayoutEvent[] = [];
    const view = render(<Probe onLayout={(e) => seen.push(e)} />);
    const node = view.getByTestId('probe');
    expect([...observed]).toEqual([node]);
    callback?.([{ target: node }]);
    await new Promise((ok) => setTimeout(ok, 5));
    expect(seen).toHaveLength(1);
    view.unmount();
    expect(observed.size).toBe(0);
  });
});
