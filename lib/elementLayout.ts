// The views' onLayout, measured in one pass. The web view's own version measures each resized view
// in a timer of its own, reading offsets after the page may have changed again: every timer forced
// a fresh layout of the whole page, and a list filling its rows paid for one layout per row. Here
// the resize observer's callback, which runs right after the browser's layout, reads every
// resized view at once, and the events go out together in one task.
import { startTransition, useLayoutEffect } from 'react';

/** The property of a node that holds its view's current onLayout handler. */
const HANDLER = '__reactLayoutHandler';

type LayoutHandler = (event: LayoutEvent) => void;
type Measured = HTMLElement & { [HANDLER]?: LayoutHandler };

export interface Layout {
  x: number;
  y: number;
  width: number;
  height: number;
  left: number;
  top: number;
}

export interface LayoutEvent {
  nativeEvent: { layout: Layout; target: Element };
  timeStamp: number;
}

type Offset = { left: number; top: number };
type Rect = Offset & { width: number; height: number };

/** What one pass has read: the offsets each ancestor adds up to, and the boxes already measured. */
interface Pass {
  placed: Map<HTMLElement, Offset>;
  rects: Map<HTMLElement, Rect>;
}

const newPass = (): Pass => ({ placed: new Map(), rects: new Map() });

/** The offsets that an element and the elements it is placed in add up to. */
function placedIn(parent: HTMLElement | null, pass: Pass): Offset {
  if (!parent || parent.nodeType !== 1) return { left: 0, top: 0 };
  const known = pass.placed.get(parent);
  if (known) return known;
  const up = placedIn(parent.offsetParent as HTMLElement | null, pass);
  const own = {
    left: up.left + parent.offsetLeft + parent.clientLeft - parent.scrollLeft,
    top: up.top + parent.offsetTop + parent.clientTop - parent.scrollTop,
  };
  pass.placed.set(parent, own);
  return own;
}

/** A node's box in the window, from its offsets, as the web view's measuring does it. */
function rectOf(node: HTMLElement, pass: Pass): Rect {
  const known = pass.rects.get(node);
  if (known) return known;
  const up = placedIn(node.offsetParent as HTMLElement | null, pass);
  const rect = {
    width: node.offsetWidth,
    height: node.offsetHeight,
    left: node.offsetLeft + up.left - window.scrollX,
    top: node.offsetTop + up.top - window.scrollY,
  };
  pass.rects.set(node, rect);
  return rect;
}

/** A node's layout relative to its parent, as onLayout reports it. */
function layoutOf(node: HTMLElement, pass: Pass): Layout | null {
  const parent = node.parentNode as HTMLElement | null;
  if (!parent || !node.isConnected || !parent.isConnected) return null;
  const own = rectOf(node, pass);
  const base = rectOf(parent, pass);
  return { x: own.left - base.left, y: own.top - base.top, width: own.width, height: own.height, left: own.left, top: own.top };
}

// In the order measured; a view resized twice before the delivery reports its latest layout once.
let pending = new Map<Measured, Layout>();
let timer: ReturnType<typeof setTimeout> | null = null;

function deliver() {
  timer = null;
  const batch = pending;
  pending = new Map();
  // What the views change in answer to their layout is drawn in the background, in slices: a list
  // filling its window from these events must not hold the frames.
  startTransition(() => deliverBatch(batch));
}

function deliverBatch(batch: Map<Measured, Layout>) {
  for (const [node, layout] of batch) {
    // The view may have gone, or changed its handler, since it was measured.
    const handler = node[HANDLER];
    if (typeof handler !== 'function' || !node.isConnected) continue;
    const event = { nativeEvent: { layout } as LayoutEvent['nativeEvent'], timeStamp: Date.now() };
    Object.defineProperty(event.nativeEvent, 'target', { enumerable: true, get: () => node });
    handler(event);
  }
}

/** Measures every resized view now, while the layout is current, and queues their events. */
export function measureResized(nodes: readonly Element[]) {
  // The lists' rows share their ancestors: each ancestor's offsets are read once.
  const pass = newPass();
  for (const target of nodes) {
    const node = target as Measured;
    if (typeof node[HANDLER] !== 'function') continue;
    const layout = layoutOf(node, pass);
    if (!layout) continue;
    pending.delete(node);
    pending.set(node, layout);
  }
  if (pending.size > 0 && timer === null) timer = setTimeout(deliver, 0);
}

let observer: ResizeObserver | null = null;
function getObserver(): ResizeObserver | null {
  if (observer === null && typeof window !== 'undefined' && typeof window.ResizeObserver !== 'undefined') {
    observer = new window.ResizeObserver((entries) => measureResized(entries.map((e) => e.target)));
  }
  return observer;
}

/** The views' layout hook: calls onLayout with the view's box whenever its size changes. */
export default function useElementLayout(ref: { current: Measured | null }, onLayout?: LayoutHandler | null) {
  const resize = getObserver();
  useLayoutEffect(() => {
    const node = ref.current;
    if (node != null) node[HANDLER] = onLayout ?? undefined;
  }, [ref, onLayout]);
  // Observed in an effect of its own, so that a new handler does not observe the node again.
  useLayoutEffect(() => {
    const node = ref.current;
    if (node == null || resize == null) return;
    if (typeof node[HANDLER] === 'function') resize.observe(node);
    else resize.unobserve(node);
    return () => resize.unobserve(node);
  }, [ref, resize]);
}
