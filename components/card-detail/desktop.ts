// Desktop manners of the sheet in the web view: tooltips on icon-only buttons, hover and pointer
// feedback, a focus ring for keyboard focus only, and text that can be selected and copied.
import { useCallback } from 'react';
import { Platform } from 'react-native';
import { TOOLTIP_ATTRIBUTE } from '../../lib/tooltip';

/** The marker of the sheet's surfaces (the sheet and its bottom sheets) for the shared styles. */
export const SHEET_SURFACE_PROPS = { dataSet: { sheetSurface: '' } } as object;

const CSS = `
[data-sheet-surface] [role="button"], [data-sheet-surface] [role="checkbox"] { cursor: pointer; }
[data-sheet-surface] [role="button"][aria-disabled="true"], [data-sheet-surface] [role="checkbox"][aria-disabled="true"] { cursor: default; }
[data-sheet-surface] [role="button"]:not([aria-disabled="true"]):hover,
[data-sheet-surface] [role="checkbox"]:not([aria-disabled="true"]):hover { opacity: 0.78; }
[data-sheet-surface] :focus { outline: none; }
[data-sheet-surface] :focus-visible { outline: 2px solid #2563eb !important; outline-offset: 2px; }
[data-sheet-surface] [data-selectable], [data-sheet-surface] [data-testid="markdown"] { user-select: text; -webkit-user-select: text; cursor: text; }
[data-sheet-surface] [aria-busy="true"] { opacity: 0.55; cursor: progress; }
`;

let installed = false;

/** Puts the sheet's desktop styles into the page once. */
export function installSheetStyles(): void {
  if (installed || Platform.OS !== 'web' || typeof document === 'undefined') return;
  installed = true;
  const style = document.createElement('style');
  style.setAttribute('data-orvel', 'sheet');
  style.textContent = CSS;
  document.head.appendChild(style);
}

/** A ref that gives the element the page's tooltip, for buttons that show only an icon. */
export function useTooltip(label: string | undefined) {
  return useCallback(
    (node: unknown) => {
      const el = node as HTMLElement | null;
      if (el && typeof el.setAttribute === 'function' && label) el.setAttribute(TOOLTIP_ATTRIBUTE, label);
    },
    [label],
  );
}

/** True when the user has just selected text inside `target`'s element (a drag, not a press). */
export function selectingText(target: unknown): boolean {
  if (typeof window === 'undefined' || typeof window.getSelection !== 'function') return false;
  const sel = window.getSelection();
  if (!sel || sel.isCollapsed || sel.toString().trim() === '') return false;
  const el = target as Node | null;
  return !!el && !!sel.anchorNode && (el.contains?.(sel.anchorNode) ?? false);
}
