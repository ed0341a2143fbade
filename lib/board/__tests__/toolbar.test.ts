import { describe, expect, it } from 'vitest';
import { applyToolbar, prefixLine, TOOLBAR_BUTTONS, wrapSelection } from '../markdownToolbar';

describe('marks around the selection', () => {
  it.each([
    ['bold, nothing selected', 'ab', [1, 1], '**', 'a**texte**b', [3, 8]],
    ['bold, word selected', 'say hello now', [4, 9], '**', 'say **hello** now', [13, 13]],
    ['italic at the end', 'x', [1, 1], '_', 'x_texte_', [2, 7]],
    ['code over everything', 'f()', [0, 3], '`', '`f()`', [5, 5]],
    ['empty text', '', [0, 0], '**', '**texte**', [2, 7]],
    ['reversed selection', 'abc', [3, 1], '_', 'a_bc_', [5, 5]],
  ])('%s', (_n, text, [s, e], mark, out, [os, oe]) => {
    expect(wrapSelection(text, { start: s, end: e }, mark)).toEqual({ text: out, selection: { start: os, end: oe } });
  });
});

describe('line prefixes', () => {
  it.each([
    ['heading 1 mid second line', 'one\ntwo', [6, 6], '# ', 'one\n# two', 8],
    ['first line', 'one\ntwo', [2, 2], '- ', '- one\ntwo', 4],
    ['caret at a line start', 'one\ntwo', [4, 4], '> ', 'one\n> two', 6],
    ['caret right after a break at the end', 'one\n', [4, 4], '1. ', 'one\n1. ', 7],
    ['no toggle on an existing prefix', '# one', [3, 3], '# ', '# # one', 5],
    ['uses the selection start', 'a\nb\nc', [2, 5], '## ', 'a\n## b\nc', 5],
  ])('%s', (_n, text, [s, e], prefix, out, caret) => {
    expect(prefixLine(text, { start: s, end: e }, prefix)).toEqual({ text: out, selection: { start: caret, end: caret } });
  });

  it('offers the eight buttons in order', () => {
    expect(TOOLBAR_BUTTONS.map((b) => b.glyph)).toEqual([
      'format-bold', 'format-italic', 'code-tags', 'format-header-1', 'format-header-2',
      'format-list-bulleted', 'format-list-numbered', 'format-quote-close',
    ]);
    expect(applyToolbar(TOOLBAR_BUTTONS[4], 'x', { start: 1, end: 1 }).text).toBe('## x');
  });
});
