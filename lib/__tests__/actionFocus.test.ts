import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installActionFocus, placeAfter, placeOf } from '../actionFocus';

// Happy DOM lays nothing out: every element counts as drawn.
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'getClientRects', { configurable: true, value: () => [{}] });
});
afterEach(() => {
  document.body.innerHTML = '';
});

/** An item of three controls: its box, its text and its delete button. */
const item = (key: string) =>
  `<div data-focus-item="${key}"><div role="checkbox" tabindex="0" aria-label="${key} box"></div><button>${key} text</button><button>${key} delete</button></div>`;

/** Two lists on a page: a checklist with its add control, and a column whose tab stands outside it. */
function page({ items = ['a', 'b', 'c'], tiles = ['t1', 't2', 't3'] } = {}) {
  document.body.innerHTML = `
    <button>top</button>
    <div data-focus-list="items">${items.map(item).join('')}<button data-focus-add="items">add item</button></div>
    <button>after items</button>
    <div role="tablist"><button data-focus-add="column">column tab</button></div>
    <div data-focus-list="column" data-focus-next-only="">${tiles.map((t) => `<button data-focus-item="${t}">${t}</button>`).join('')}</div>`;
}

const named = (name: string) =>
  Array.from(document.querySelectorAll<HTMLElement>('button, [tabindex], textarea')).find((el) => (el.getAttribute('aria-label') ?? el.textContent) === name)!;
const nameOf = (el: Element | null) => (el ? (el.getAttribute('aria-label') ?? el.textContent) : null);
const remove = (key: string) => document.querySelector(`[data-focus-item="${key}"]`)!.remove();

describe('where the focus goes once the control that had it has gone', () => {
  it.each([
    { case: 'an item deleted: the next item, its control in the same place', from: 'b delete', change: () => remove('b'), to: 'c delete' },
    { case: 'the last item deleted: the previous one', from: 'c delete', change: () => remove('c'), to: 'b delete' },
    {
      case: 'every item gone: the list’s add control',
      from: 'a box',
      change: () => ['a', 'b', 'c'].forEach(remove),
      to: 'add item',
    },
    {
      case: 'a toggled row drawn anew keeps it',
      from: 'b box',
      change: () => document.querySelector('[data-focus-item="b"]')!.replaceWith(document.createRange().createContextualFragment(item('b'))),
      to: 'b box',
    },
    {
      case: 'its item stays but without that control (an editor closed): the item’s first control',
      from: 'b text',
      change: () => named('b text').remove(),
      to: 'b box',
    },
    { case: 'a tile that left its column: the tile that took its place', from: 't2', change: () => remove('t2'), to: 't3' },
    { case: 'the last tile of a column: its tab, never the tile before', from: 't3', change: () => remove('t3'), to: 'column tab' },
  ])('$case', ({ from, change, to }) => {
    page();
    const place = placeOf(named(from))!;
    change();
    expect(nameOf(placeAfter(place))).toBe(to);
  });

  it('a list without an add control that empties: the control after it, else the one before', () => {
    document.body.innerHTML = `<button>before</button><div data-focus-list="labels">${item('x')}</div><button>after</button>`;
    const place = placeOf(named('x delete'))!;
    remove('x');
    expect(nameOf(placeAfter(place))).toBe('after');
    named('after').remove();
    expect(nameOf(placeAfter(place))).toBe('before');
  });

  it('a control of the list itself (a comment’s Send): the list’s add control (the comment field)', () => {
    document.body.innerHTML = `<div data-focus-list="comments">${item('c1')}<textarea aria-label="comment field" data-focus-add="comments"></textarea><button>send</button></div>`;
    const place = placeOf(named('send'))!;
    named('send').remove();
    expect(nameOf(placeAfter(place))).toBe('comment field');
  });

  it('lists in lists: a checklist deleted gives the focus to the next checklist, in the same place of it', () => {
    const checklist = (id: string) =>
      `<div data-focus-item="${id}" data-focus-list="checklist-${id}"><button>delete ${id}</button>${item(id + '1')}<button data-focus-add="checklist-${id}">add to ${id}</button></div>`;
    document.body.innerHTML = `<div data-focus-list="checklists">${checklist('k')}${checklist('m')}<button data-focus-add="checklists">new checklist</button></div>`;
    const place = placeOf(named('delete k'))!;
    remove('k');
    expect(nameOf(placeAfter(place))).toBe('delete m');
    const inner = placeOf(named('m1 delete'))!;
    remove('m');
    expect(nameOf(placeAfter(inner))).toBe('new checklist');
  });

  it('nowhere when the place has gone with the control (a sheet closed): the modal rule gives the focus back', () => {
    page();
    const place = placeOf(named('b delete'))!;
    document.querySelector('[data-focus-list="items"]')!.remove();
    expect(placeAfter(place)).toBeNull();
    expect(placeOf(named('top'))).toBeNull();
  });
});

describe('the page-wide watch', () => {
  beforeAll(() => installActionFocus());
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('moves the focus on when the focused control is removed, and leaves a control that is still there alone', async () => {
    page();
    named('b delete').focus();
    remove('b');
    await settle();
    expect(nameOf(document.activeElement)).toBe('c delete');
    // A press outside: the control stays, and so does the page's choice of focus.
    named('c delete').blur();
    await settle();
    expect(document.activeElement).toBe(document.body);
  });

  it.each([
    { end: 'its write ends and it is enabled again: back on it', change: (b: HTMLButtonElement) => (b.disabled = false), to: 'b delete' },
    { end: 'its item goes: on to the next item', change: () => remove('b'), to: 'c delete' },
  ])('a control disabled while its write runs waits on its item; when $end', async ({ change, to }) => {
    page();
    const button = named('b delete') as HTMLButtonElement;
    button.focus();
    // The web view takes the focus from a button as it is disabled.
    button.blur();
    button.disabled = true;
    await settle();
    expect(document.activeElement?.getAttribute('data-focus-item')).toBe('b');
    change(button);
    await settle();
    expect(nameOf(document.activeElement)).toBe(to);
    expect(document.querySelector('[data-focus-item][tabindex]')).toBeNull();
  });
});
