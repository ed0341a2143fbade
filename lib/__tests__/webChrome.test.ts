import { afterEach, describe, expect, it } from 'vitest';
import { addTooltips, installToggleKeys, showsOnlyIcons } from '../webChrome';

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

describe('Space on a checkbox or switch', () => {
  installToggleKeys();
  const space = (el: Element, type: 'keydown' | 'keyup') => {
    const e = new KeyboardEvent(type, { key: ' ', bubbles: true, cancelable: true });
    el.dispatchEvent(e);
    return e.defaultPrevented;
  };

  it.each([
    { what: 'a checkbox drawn as a plain element', html: '<div role="checkbox" tabindex="0"></div>', taken: true, presses: 1 },
    { what: 'a switch drawn as a plain element', html: '<div role="switch" tabindex="0"></div>', taken: true, presses: 1 },
    { what: 'a disabled checkbox', html: '<div role="checkbox" aria-disabled="true" tabindex="-1"></div>', taken: true, presses: 0 },
    { what: 'the browser’s own switch, which takes Space itself', html: '<input type="checkbox" role="switch">', taken: false, presses: 0 },
    { what: 'a button, whose Space the view library takes', html: '<div role="button" tabindex="0"></div>', taken: false, presses: 0 },
  ])('$what: Space taken from the page $taken, pressed $presses time(s) on release', ({ html, taken, presses }) => {
    document.body.innerHTML = html;
    const el = document.body.firstElementChild as HTMLElement;
    let clicks = 0;
    el.addEventListener('click', () => clicks++);
    // Taken on the way down, so the page does not scroll; pressed on the way up, as a button is.
    expect(space(el, 'keydown')).toBe(taken);
    expect(clicks).toBe(0);
    space(el, 'keyup');
    expect(clicks).toBe(presses);
  });

  it('a release elsewhere (the focus moved during the press) presses nothing', () => {
    document.body.innerHTML = '<div role="checkbox" tabindex="0" id="a"></div><div role="checkbox" tabindex="0" id="b"></div>';
    let clicks = 0;
    document.body.addEventListener('click', () => clicks++);
    space(document.getElementById('a')!, 'keydown');
    space(document.getElementById('b')!, 'keyup');
    expect(clicks).toBe(0);
  });
});
