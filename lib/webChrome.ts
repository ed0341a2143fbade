// What a desktop user expects of the page's controls: a focus ring for the keyboard only, the
// pointer cursor and a hover tint on buttons, a tooltip on buttons that show only an icon, and Space on a
// checkbox or switch as on a button.
import { Platform } from 'react-native';
import { installTooltips, TOOLTIP_ATTRIBUTE } from './tooltip';

const CSS = `
:focus:not(:focus-visible) { outline: none; }
:focus-visible { outline: 2px solid #2563eb !important; outline-offset: 2px; }
[role="tab"]:focus-visible { outline-offset: -2px; z-index: 1 !important; }
[role="button"]:not([aria-disabled="true"]), [role="tab"], [role="checkbox"], [role="radio"], [role="switch"], [role="link"] { cursor: pointer; }
[role="button"]:not([aria-disabled="true"]):hover, [role="tab"]:hover, [role="checkbox"]:hover, [role="radio"]:hover, [role="switch"]:hover { filter: brightness(0.93); }
`;

/** Icon glyphs are private-use characters: a label made only of them shows no readable text. */
export function showsOnlyIcons(text: string): boolean {
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    const privateUse = (cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xf0000;
    if (!privateUse && ch.trim() !== '') return false;
  }
  return true;
}

/** Gives `el` and the buttons inside it that show only an icon their label as a tooltip. */
export function addTooltips(root: Element): void {
  const buttons = root.matches?.('[role="button"][aria-label]') ? [root] : [];
  buttons.push(...Array.from(root.querySelectorAll?.('[role="button"][aria-label]') ?? []));
  for (const b of buttons) {
    const label = b.getAttribute('aria-label')!;
    if (b.getAttribute(TOOLTIP_ATTRIBUTE) !== label && showsOnlyIcons(b.textContent ?? '')) b.setAttribute(TOOLTIP_ATTRIBUTE, label);
  }
}

/** Checkboxes and switches drawn as plain elements: the view library's press takes Space for buttons only. */
const TOGGLES = '[role="checkbox"]:not(input), [role="switch"]:not(input)';

/** Space presses a checkbox or switch on its release, as on a button, and never scrolls the page. */
export function installToggleKeys(doc: Document = document): void {
  let pressed: EventTarget | null = null;
  doc.addEventListener('keydown', (e) => {
    if (e.key !== ' ' || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    if (!(e.target instanceof Element) || !e.target.matches(TOGGLES)) return;
    e.preventDefault();
    if (!e.repeat) pressed = e.target;
  });
  doc.addEventListener('keyup', (e) => {
    if (e.key !== ' ') return;
    const target = pressed;
    pressed = null;
    if (!target || target !== e.target || !(target instanceof HTMLElement)) return;
    e.preventDefault();
    if (target.getAttribute('aria-disabled') !== 'true') target.click();
  });
}

let installed = false;

export function installWebChrome(): void {
  if (installed || Platform.OS !== 'web' || typeof document === 'undefined') return;
  installed = true;
  const style = document.createElement('style');
  style.setAttribute('data-orvel', 'chrome');
  style.textContent = CSS;
  document.head.appendChild(style);
  installTooltips();
  installToggleKeys();
  addTooltips(document.body);
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes') addTooltips(r.target as Element);
      else r.addedNodes.forEach((n) => n.nodeType === 1 && addTooltips(n as Element));
    }
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-label'] });
}
