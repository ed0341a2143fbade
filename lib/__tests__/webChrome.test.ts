import { afterEach, describe, expect, it } from 'vitest';
import { addTooltips, showsOnlyIcons } from '../webChrome';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('tooltips of icon-only buttons', () => {
  it.each([
    ['\uE8B6', true],
    [' \u{F0123} ', true],
    ['', true],
    ['\uE8B6 Save', false],
    ['INBOX 2', false],
  ])('%j shows only icons: %s', (text, only) => {
    expect(showsOnlyIcons(text)).toBe(only);
  });

  it('gives the label as the tooltip of icon-only buttons, and leaves buttons with text alone', () => {
    document.body.innerHTML = `
      <div role="button" aria-label="Search" id="a"><span>\uE8B6</span></div>
      <div role="button" aria-label="Card one" id="b"><span>Card one</span></div>
      <div aria-label="not a button" id="c">\uE8B6</div>`;
    addTooltips(document.body);
    expect(document.getElementById('a')!.getAttribute('data-tooltip')).toBe('Search');
    expect(document.getElementById('b')!.hasAttribute('data-tooltip')).toBe(false);
    expect(document.getElementById('c')!.hasAttribute('data-tooltip')).toBe(false);
  });
});
