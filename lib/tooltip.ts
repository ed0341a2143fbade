// The page's one tooltip, drawn by the page rather than by the web view: the web view's own stayed on
// screen when the page changed under a still pointer, survived a dialog as an empty block and was cut
// at the window's edges. This one belongs to its control: it goes when the control goes or is covered,
// when the route changes, a dialog opens, a key or a button is pressed, or the window loses focus, and
// it is always drawn whole inside the window, moved in from an edge or flipped above its control.

/** The attribute that gives a control its tooltip text. */
export const TOOLTIP_ATTRIBUTE = 'data-tooltip';
/** How long the pointer rests on a control before its tooltip shows. */
export const TOOLTIP_DELAY_MS = 500;
/** The least distance between the tooltip and the window's edges, and between it and its control. */
const EDGE = 4;
const GAP = 6;

let tip: HTMLDivElement | null = null;
/** The control whose tooltip is shown or about to be. */
let anchor: HTMLElement | null = null;
/** The control with a tooltip under the pointer; once its tooltip was taken away, it shows again only after the pointer leaves. */
let hovered: HTMLElement | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let frame: number | null = null;
/** When a tooltip on screen was last taken away (the page may not have painted since). */
let hiddenAt = -Infinity;

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, hi));

function tipElement(): HTMLDivElement {
  if (tip && tip.isConnected) return tip;
  tip = document.createElement('div');
  tip.setAttribute('data-testid', 'tooltip');
  // The control's own label already speaks for it.
  tip.setAttribute('aria-hidden', 'true');
  Object.assign(tip.style, {
    position: 'fixed',
    zIndex: '2147483647',
    pointerEvents: 'none',
    display: 'none',
    boxSizing: 'border-box',
    padding: '4px 8px',
    borderRadius: '6px',
    background: '#1A1A1A',
    color: '#fff',
    font: '12px/16px system-ui, sans-serif',
    whiteSpace: 'normal',
    overflowWrap: 'anywhere',
    boxShadow: '0 2px 8px rgba(0,0,0,0.2)',
  } as Partial<CSSStyleDeclaration>);
  document.body.appendChild(tip);
  return tip;
}

function clear(): void {
  if (timer) clearTimeout(timer);
  if (frame !== null) cancelAnimationFrame(frame);
  timer = null;
  frame = null;
  anchor = null;
  if (tip) {
    if (tip.style.display !== 'none') hiddenAt = Date.now();
    tip.style.display = 'none';
    tip.textContent = '';
  }
}

/** Takes the tooltip away, and any that was about to show, until the pointer has left its control. */
export function hideTooltip(): void {
  clear();
}

/**
 * Resolves once no tooltip is left painted: at once, or after the next paint when one was just taken away.
 * A dialog of the web view holds the page's painting while it is up, so it waits for this first.
 */
export function tooltipGone(): Promise<void> {
  if (Date.now() - hiddenAt > 250 || typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => {
    // A window that paints no frame (hidden) does not hold the dialog back.
    const limit = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(limit);
        resolve();
      }),
    );
  });
}

/** Where a tooltip of `size` goes for a control at `box`, inside a window of `view`: under it, else above. */
export function tooltipPlace(
  box: { left: number; top: number; width: number; height: number },
  size: { width: number; height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  const left = clamp(box.left + box.width / 2 - size.width / 2, EDGE, view.width - size.width - EDGE);
  let top = box.top + box.height + GAP;
  if (top + size.height > view.height - EDGE) top = box.top - GAP - size.height;
  return { left, top: clamp(top, EDGE, view.height - size.height - EDGE) };
}

/** True while `el` is still on screen and on top at its centre (not removed, hidden or covered). */
function stillThere(el: HTMLElement): boolean {
  if (!el.isConnected || el.closest('[inert], [aria-hidden="true"]')) return false;
  const r = el.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return false;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return !!hit && (el === hit || el.contains(hit));
}

function watch(): void {
  frame = requestAnimationFrame(() => {
    frame = null;
    if (!anchor) return;
    if (!stillThere(anchor)) return clear();
    watch();
  });
}

function show(el: HTMLElement): void {
  timer = null;
  const text = el.getAttribute(TOOLTIP_ATTRIBUTE);
  if (!text || !stillThere(el)) return clear();
  const t = tipElement();
  const view = { width: document.documentElement.clientWidth || window.innerWidth, height: document.documentElement.clientHeight || window.innerHeight };
  t.textContent = text;
  t.style.maxWidth = `${Math.max(0, view.width - 2 * EDGE)}px`;
  t.style.left = '0px';
  t.style.top = '0px';
  t.style.display = 'block';
  const place = tooltipPlace(el.getBoundingClientRect(), { width: t.offsetWidth, height: t.offsetHeight }, view);
  t.style.left = `${place.left}px`;
  t.style.top = `${place.top}px`;
  watch();
}

function onOver(e: MouseEvent): void {
  const target = e.target as Element | null;
  const el = (target?.closest?.(`[${TOOLTIP_ATTRIBUTE}]`) as HTMLElement | null) ?? null;
  if (el === hovered) return;
  hovered = el;
  clear();
  if (!el) return;
  anchor = el;
  timer = setTimeout(() => show(el), TOOLTIP_DELAY_MS);
}

function onOut(e: MouseEvent): void {
  if (!hovered) return;
  const to = e.relatedTarget as Node | null;
  if (to && hovered.contains(to)) return;
  hovered = null;
  clear();
}

let installed = false;

/** Starts the page's tooltip (once). */
export function installTooltips(): void {
  if (installed || typeof document === 'undefined' || typeof window === 'undefined') return;
  installed = true;
  document.addEventListener('mouseover', onOver, true);
  document.addEventListener('mouseout', onOut, true);
  for (const type of ['mousedown', 'keydown', 'wheel', 'touchstart']) document.addEventListener(type, hideTooltip, true);
  window.addEventListener('blur', hideTooltip);
  window.addEventListener('resize', hideTooltip);
}
