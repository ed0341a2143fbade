// What the window shows as a desktop user moves through it: tooltips that go with their control and
// stay whole inside the window, the board's Tab walk through what is drawn, the last tile clear of the
// add button at 900×600, and the slides' button on the centre. Chromium against the stand-in.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openApp, waitForPath } from './support/browser';
import { asAlice, boardFile, openBoard, openCardTile, selectedTab, tabIds } from './board-helpers';

const file = boardFile();
const SHOTS = process.env.SCREENS_SHOTS_DIR;

const PERSO = 'Personnel';

async function until<T>(what: string, get: () => Promise<T>, ok: (v: T) => boolean, timeout = 8000): Promise<T> {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await get();
    if (ok(v)) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(v)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

interface Tip {
  text: string;
  box: { left: number; top: number; right: number; bottom: number };
  whole: boolean;
  view: { width: number; height: number };
}

/** The tooltip on screen, or null. */
function tooltip(page: Page): Promise<Tip | null> {
  return page.evaluate(() => {
    const el = document.querySelector('[data-testid="tooltip"]') as HTMLElement | null;
    if (!el || getComputedStyle(el).display === 'none' || !el.textContent) return null;
    const r = el.getBoundingClientRect();
    return {
      text: el.textContent,
      box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
      whole: el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight,
      view: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    };
  });
}

/** Rests the pointer on the button and waits for its tooltip. */
async function hoverFor(page: Page, label: string, scope?: string): Promise<Tip> {
  const root = scope ? page.locator(scope) : page;
  // The pointer moves there as a hand would: nothing is scrolled for it.
  const box = (await root.getByRole('button', { name: label, exact: true }).first().boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
  return (await until(`the tooltip "${label}"`, () => tooltip(page), (t) => t?.text === label))!;
}

/** Calls a function exported by one of the page's modules, as the page itself would. */
async function callModule(page: Page, exported: string, ...args: unknown[]): Promise<void> {
  await page.evaluate(
    ([name, a]) => {
      const w = window as any;
      for (let id = 0; id < 20000; id++) {
        try {
          const m = w.__r(id);
          if (m && typeof m[name as string] === 'function' && m.confirmAsync) return void m[name as string](...(a as unknown[]));
        } catch {
          // Not a module, or one that cannot start here.
        }
      }
      throw new Error('no module exports ' + name);
    },
    [exported, args] as const,
  );
}

describe('tooltips', () => {
  it('a tooltip goes when the route changes under a still pointer, and when a dialog opens', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await hoverFor(page, 'Search');
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    await waitForPath(page, '/search');
    await hoverFor(page, 'Back');
    // Back without a press: the route changes while the pointer rests where "Back" was.
    await page.evaluate(() => history.back());
    await waitForPath(page, '/tasks');
    await page.waitForTimeout(800);
    const after = await tooltip(page);
    expect(after?.text ?? null).not.toBe('Back');

    await hoverFor(page, 'Archives');
    const said: Array<Tip | null> = [];
    page.once('dialog', (d) => void d.accept());
    await callModule(page, 'notify', 'Une notice');
    said.push(await tooltip(page));
    // Still resting on the button: the tooltip stays gone until the pointer leaves it.
    await page.waitForTimeout(800);
    said.push(await tooltip(page));
    expect(said).toEqual([null, null]);
  }, 60000);

  it('goes when the window loses focus', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await hoverFor(page, 'Filter');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    expect(await tooltip(page)).toBeNull();
  }, 60000);

  // Each control near an edge of a 900×600 window, and what the tooltip must do there.
  const EDGES: Array<{ name: string; label: string; open: (p: Page) => Promise<void>; scope?: string; flipped?: boolean }> = [
    { name: 'the right edge', label: 'Project settings', open: async () => {} },
    { name: 'the bottom right corner', label: 'Add a task', open: async () => {} },
    {
      name: 'the bottom edge (flipped above)',
      label: 'PROJECT ID',
      open: async (p) => {
        await p.getByRole('button', { name: 'Project settings', exact: true }).click();
        await waitForPath(p, '/project-settings');
        const copy = p.getByRole('button', { name: 'PROJECT ID', exact: true });
        await copy.waitFor();
        // The page scrolled so that the copy button ends just above the window's bottom edge (the window made
        // as short as that when the page cannot scroll so far).
        const bottom = await copy.evaluate((btn) => {
          let s = btn.parentElement;
          while (s && !(s.scrollHeight > s.clientHeight && /(auto|scroll)/.test(getComputedStyle(s).overflowY))) s = s.parentElement;
          if (s) s.scrollTop += btn.getBoundingClientRect().bottom - (document.documentElement.clientHeight - 4);
          return btn.getBoundingClientRect().bottom;
        });
        if (bottom < 590) await p.setViewportSize({ width: 900, height: Math.ceil(bottom) + 4 });
      },
      flipped: true,
    },
    {
      name: 'the right edge in the sheet',
      label: 'Send comment',
      open: async (p) => {
        await openCardTile(p, "Préparer la réunion d'équipe");
        await p.getByTestId('comment-draft').fill('x');
        await p.getByTestId('comment-send').scrollIntoViewIfNeeded();
      },
      scope: '[data-testid="card-detail"]',
    },
    {
      name: 'the left edge',
      label: 'Back',
      open: async (p) => {
        await p.getByRole('button', { name: 'Search', exact: true }).click();
        await waitForPath(p, '/search');
      },
    },
  ];

  it.each(EDGES.map((e) => [e.name, e] as const))('at %s it is drawn whole inside the window', async (name, edge) => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await page.setViewportSize({ width: 900, height: 600 });
    await edge.open(page);
    const tip = await hoverFor(page, edge.label, edge.scope);
    const button = (await (edge.scope ? page.locator(edge.scope) : page).getByRole('button', { name: edge.label, exact: true }).first().boundingBox())!;
    expect(tip.whole).toBe(true);
    expect(tip.box.left).toBeGreaterThanOrEqual(0);
    expect(tip.box.top).toBeGreaterThanOrEqual(0);
    expect(tip.box.right).toBeLessThanOrEqual(tip.view.width);
    expect(tip.box.bottom).toBeLessThanOrEqual(tip.view.height);
    // Beside its control, not over it.
    const clear = tip.box.top >= button.y + button.height - 0.5 || tip.box.bottom <= button.y + 0.5;
    expect(clear).toBe(true);
    if (edge.flipped) expect(tip.box.bottom).toBeLessThanOrEqual(button.y + 0.5);
    if (SHOTS && edge.flipped) await page.screenshot({ path: `${SHOTS}/tooltip-bottom-edge-chromium.png` });
  }, 60000);
});

/** What has the focus: the header, a column tab, a tile (with its page), the add button or the tab bar. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return 'none';
    const label = el.getAttribute('aria-label') ?? el.innerText.trim().replace(/\s+/g, ' ');
    const pageEl = el.closest('[data-testid^="page-"]');
    if (pageEl) return `tile:${pageEl.getAttribute('data-testid')!.slice(5)}:${label}`;
    if (el.getAttribute('role') === 'tab' && el.closest('[role="tablist"]') && el.dataset.testid?.startsWith('tab-')) return 'tab:' + el.dataset.testid.slice(4);
    if (el.dataset.testid === 'add-task') return 'add';
    if (el.closest('[data-testid="tasks-screen"]')) return 'header:' + label;
    return 'after:' + label;
  });
}

describe('the board from the keyboard', () => {
  it('Tab walks the header, the column tabs, the shown column\'s cards, the add button, then the tab bar', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const shown = await until('a page chosen', () => selectedTab(page), (s) => !!s);
    await page.waitForTimeout(1000);
    const tiles = await page.$$eval(`[data-testid="page-${shown}"] [role="button"]`, (els) => els.map((e) => e.getAttribute('aria-label')));
    expect(tiles.length).toBeGreaterThan(0);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur?.());

    const walk: string[] = [];
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab');
      const f = await focused(page);
      walk.push(f);
      if (f.startsWith('after:')) break;
    }
    const kinds = walk.map((f) => f.split(':')[0]);
    // In drawing order, each part once.
    const order = kinds.filter((k, i) => k !== kinds[i - 1]);
    expect(order).toEqual(['header', 'tab', 'tile', 'add', 'after']);
    expect(walk.filter((f) => f.startsWith('tab:')).map((f) => f.slice(4))).toEqual(await tabIds(page));
    expect(walk.filter((f) => f.startsWith('tile:'))).toEqual(tiles.map((t) => `tile:${shown}:${t}`));
    // The walk switched no page.
    expect(await selectedTab(page)).toBe(shown);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/board-tab-walk-chromium.png` });
  }, 60000);

  it('the focus ring of a column tab is drawn whole, and Left and Right still switch columns', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const ids = await tabIds(page);
    await page.getByTestId('tab-' + ids[1]).click();
    await until('the second page', () => selectedTab(page), (s) => s === ids[1]);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur?.());
    for (let i = 0; i < 20 && !(await focused(page)).startsWith('tab:'); i++) await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      const s = getComputedStyle(el);
      const grow = parseFloat(s.outlineWidth) + parseFloat(s.outlineOffset);
      const r = el.getBoundingClientRect();
      // The nearest box that clips what the tab draws.
      let clip = el.parentElement;
      while (clip && getComputedStyle(clip).overflowX === 'visible' && getComputedStyle(clip).overflowY === 'visible') clip = clip.parentElement;
      const c = clip!.getBoundingClientRect();
      return { style: s.outlineStyle, top: r.top - grow - c.top, bottom: c.bottom - (r.bottom + grow) };
    });
    expect(ring.style).not.toBe('none');
    expect(ring.top).toBeGreaterThanOrEqual(0);
    expect(ring.bottom).toBeGreaterThanOrEqual(0);

    // From a column tab, and from a card of the shown column, Right and Left move through the columns, and the
    // focus follows to the column shown.
    await page.getByTestId('tab-' + ids[1]).focus();
    await page.keyboard.press('ArrowRight');
    await until('the next column, from its tab', () => Promise.all([selectedTab(page), focused(page)]), ([s, f]) => s === ids[2] && f === 'tab:' + ids[2]);
    await page.keyboard.press('ArrowLeft');
    await until('the column before', () => Promise.all([selectedTab(page), focused(page)]), ([s, f]) => s === ids[1] && f === 'tab:' + ids[1]);
    await page.locator(`[data-testid="page-${ids[1]}"] [role="button"]`).first().focus();
    for (const [key, i] of [['ArrowRight', 2], ['ArrowRight', 3], ['ArrowLeft', 2]] as const) {
      await page.keyboard.press(key);
      await until(`column ${i} from a card`, () => Promise.all([selectedTab(page), focused(page)]), ([s, f]) => s === ids[i] && (f.startsWith(`tile:${ids[i]}:`) || f === 'tab:' + ids[i]));
    }
  }, 60000);
});

describe('at 900×600', () => {
  it('the last tile of a long column scrolls out from under the add button', async () => {
    const inbox = file.w.column(PERSO, 'gtd_inbox');
    for (let i = 1; i <= 14; i++) await asAlice(file.w, 'POST', `/api/columns/${inbox.id}/cards`, { title: `Tâche longue ${String(i).padStart(2, '0')}` });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await page.setViewportSize({ width: 900, height: 600 });
    await page.getByTestId('tab-' + inbox.id).click();
    await until('the inbox', () => selectedTab(page), (s) => s === inbox.id);
    const count = (await asAlice(file.w, 'GET', `/api/columns/${inbox.id}/cards`)).length;
    // Scroll the list to its end until every tile is drawn.
    const last = await until(
      'the last tile at the end of the list',
      () =>
        page.evaluate(
          ([id, n]) => {
            const root = document.querySelector(`[data-testid="page-${id}"]`)!;
            const tiles = Array.from(root.querySelectorAll('[role="button"]'));
            let scroller = tiles[0]?.parentElement ?? null;
            while (scroller && !(scroller.scrollHeight > scroller.clientHeight && /(auto|scroll)/.test(getComputedStyle(scroller).overflowY))) scroller = scroller.parentElement;
            if (scroller) scroller.scrollTop = scroller.scrollHeight;
            const atEnd = !!scroller && Math.abs(scroller.scrollTop + scroller.clientHeight - scroller.scrollHeight) < 1;
            const r = tiles[tiles.length - 1]?.getBoundingClientRect();
            return { drawn: tiles.length, atEnd, bottom: r?.bottom ?? 0 };
          },
          [inbox.id, count] as const,
        ),
      (v) => v.drawn === count && v.atEnd,
    );
    await page.waitForTimeout(300);
    const add = (await page.getByTestId('add-task').boundingBox())!;
    expect(last.bottom).toBeLessThanOrEqual(add.y);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/board-last-tile-900x600-chromium.png` });
  }, 60000);
});

describe('the slides', () => {
  it.each([
    [1280, 800],
    [900, 600],
  ])('at %i×%i the button sits on the centre of the dots and the text on every slide', async (width, height) => {
    file.app = await openApp(file.b.browser, { onboardingDone: false });
    const page = file.app.page;
    await page.setViewportSize({ width, height });
    await waitForPath(page, '/onboarding');
    for (let i = 0; i < 7; i++) {
      const next = page.getByTestId('onboarding-next');
      const centres = await next.evaluate((btn) => {
        // The middle of what an element draws: the span of its children.
        const mid = (el: Element) => {
          const rs = Array.from(el.children).map((c) => c.getBoundingClientRect());
          return (Math.min(...rs.map((r) => r.left)) + Math.max(...rs.map((r) => r.right))) / 2;
        };
        // The row of dots sits just above the button's row.
        const dots = btn.parentElement!.parentElement!.firstElementChild!;
        return { label: mid(btn), dots: mid(dots) };
      });
      expect(Math.abs(centres.label - centres.dots)).toBeLessThanOrEqual(2);
      if (i < 6) await next.click();
    }
  }, 60000);
});
