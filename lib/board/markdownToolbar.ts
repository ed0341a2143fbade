// Markdown toolbar transforms. Each returns the new text and the selection to impose once.

export interface Selection {
  start: number;
  end: number;
}

export interface Edit {
  text: string;
  selection: Selection;
}

/** Word inserted between the marks when nothing is selected, selected so that typing replaces it. */
export const PLACEHOLDER_WORD = 'texte';

export function wrapSelection(text: string, sel: Selection, mark: string): Edit {
  const start = Math.max(0, Math.min(sel.start, sel.end, text.length));
  const end = Math.min(text.length, Math.max(sel.start, sel.end));
  const before = text.slice(0, start);
  const selected = text.slice(start, end);
  const after = text.slice(end);
  const word = selected || PLACEHOLDER_WORD;
  const next = before + mark + word + mark + after;
  if (selected) {
    const caret = before.length + mark.length * 2 + word.length;
    return { text: next, selection: { start: caret, end: caret } };
  }
  const s = before.length + mark.length;
  return { text: next, selection: { start: s, end: s + word.length } };
}

/** Inserts the prefix at the start of the caret's line; it never toggles. */
export function prefixLine(text: string, sel: Selection, prefix: string): Edit {
  const caret = Math.max(0, Math.min(sel.start, text.length));
  const lineStart = text.lastIndexOf('\n', caret - 1) + 1;
  const next = text.slice(0, lineStart) + prefix + text.slice(lineStart);
  const c = caret + prefix.length;
  return { text: next, selection: { start: c, end: c } };
}

export interface ToolbarButton {
  id: string;
  nameKey: string;
  glyph: string;
  kind: 'wrap' | 'prefix';
  mark: string;
}

export const TOOLBAR_BUTTONS: readonly ToolbarButton[] = [
  { id: 'bold', nameKey: 'cardDetail.mdBold', glyph: 'format-bold', kind: 'wrap', mark: '**' },
  { id: 'italic', nameKey: 'cardDetail.mdItalic', glyph: 'format-italic', kind: 'wrap', mark: '_' },
  { id: 'code', nameKey: 'cardDetail.mdCode', glyph: 'code-tags', kind: 'wrap', mark: '`' },
  { id: 'h1', nameKey: 'cardDetail.mdHeading1', glyph: 'format-header-1', kind: 'prefix', mark: '# ' },
  { id: 'h2', nameKey: 'cardDetail.mdHeading2', glyph: 'format-header-2', kind: 'prefix', mark: '## ' },
  { id: 'bullet', nameKey: 'cardDetail.mdBulletList', glyph: 'format-list-bulleted', kind: 'prefix', mark: '- ' },
  { id: 'numbered', nameKey: 'cardDetail.mdNumberedList', glyph: 'format-list-numbered', kind: 'prefix', mark: '1. ' },
  { id: 'quote', nameKey: 'cardDetail.mdQuote', glyph: 'format-quote-close', kind: 'prefix', mark: '> ' },
];

export function applyToolbar(button: ToolbarButton, text: string, sel: Selection): Edit {
  return button.kind === 'wrap' ? wrapSelection(text, sel, button.mark) : prefixLine(text, sel, button.mark);
}
