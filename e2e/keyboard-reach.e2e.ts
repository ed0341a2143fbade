// What the keyboard reaches: never a tab screen that is not shown, and around every sheet and dialog one rule:
// the focus goes in on opening, the page behind is out of reach meanwhile, and on closing, by any way out, the
// focus goes back to what opened it (or, when that is gone, to the first tile of its column).
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, openBoard, openCardTile, type World } from './board-helpers';

// No announcement over the board unless a test asks for one.
const file = boardFile({ beforeEach: () => control.setAnnouncements(base, []) });

/** Where the focus is: which screen or surface holds it, and whether anything around it is out of reach. */
function focusNow(page: Page) {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return { where: 'body', hidden: false, mark: null, name: '' };
    const screen = el.closest('[data-testid$="-screen"]')?.getAttribute('data-testid');
    const where = screen ?? (el.closest('[role="tablist"]') ? 'tab bar' : 'elsewhere');
    return {
      where,
      hidden: !!el.closest('[aria-hidden="true"], [inert]'),
      mark: el.getAttribute('data-e2e-mark'),
      name: el.getAttribute('aria-label') ?? el.innerText.trim().slice(0, 40),
    };
  });
}

/** Marks the element that has the focus, to know it again once a sheet has closed. */
const markFocused = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement).setAttribute('data-e2e-mark', 'opener'));

/** The element focused by `focus()`, as the keyboard would leave it, then marked. */
async function focusOpener(opener: Locator) {
  await opener.focus();
  await markFocused(opener.page());
}

/** Waits until the focus is inside the element with that test id, and the marked opener is out of reach. */
async function waitForFocusIn(page: Page, testId: string) {
  await page.waitForFunction((id) => {
    const opener = document.querySelector('[data-e2e-mark="opener"]');
    return !!document.activeElement?.closest(`[data-testid="${id}"]`) && (!opener || (!!opener.closest('[inert]') && !!opener.closest('[aria-hidden="true"]')));
  }, testId);
}

async function waitForMarkFocused(page: Page) {
  await page.waitForFunction(() => document.activeElement?.getAttribute('data-e2e-mark') === 'opener' && !document.activeElement.closest('[inert], [aria-hidden="true"]'));
}

/** The bottom tab bar (the board's column strip is a tab list too). */
const BOTTOM_BAR = '[role="tablist"]:not(:has([data-testid^="tab-"]))';

const tile = (page: Page, title: string) => page.getByTestId('board-pages').getByRole('button', { name: title, exact: true });

describe('the tab screens not shown', () => {
  it('after Calendar, Notifs and Profile were visited, Tab from "Add a task" walks the board and the bar only, never a hidden screen', async () => {
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    // The bar's tabs in order, pressed as a user would: each of the others, then Tasks again.
    const TABS = ['/tasks', '/calendar', '/notifications', '/settings'];
    for (const path of [...TABS.slice(1), TABS[0]]) {
      await page.locator(`${BOTTOM_BAR} [role="tab"]`).nth(TABS.indexOf(path)).click();
      await page.waitForFunction((p) => location.pathname === p, path);
    }
    // The visited screens are still mounted behind the board.
    expect(await page.locator('[data-testid="calendar-screen"], [data-testid="notifications-screen"]').count()).toBe(2);
    await page.waitForFunction(() => !document.querySelector('[data-testid="tasks-screen"]')?.closest('[inert]'));
    await page.getByRole('button', { name: 'Add a task' }).focus();
    // Forward until the focus leaves the page: the bar's four tabs, and nothing of a hidden screen.
    const stops: { where: string; hidden: boolean; name: string }[] = [];
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press('Tab');
      const stop = await focusNow(page);
      if (stop.where === 'body') break;
      stops.push(stop);
    }
    expect(stops.map((s) => [s.where, s.hidden])).toEqual(Array(4).fill(['tab bar', false]));
    // And back from the first tab: straight to "Add a task".
    await page.locator(`${BOTTOM_BAR} [role="tab"]`).first().focus();
    await page.keyboard.press('Shift+Tab');
    expect(await focusNow(page)).toMatchObject({ where: 'tasks-screen', hidden: false, name: 'Add a task' });
  });
});

describe('focus back to the opener', () => {
  const CARD = 'Appeler le plombier';

  it.each([
    { way: 'Escape', close: (page: Page) => page.keyboard.press('Escape') },
    { way: 'a click on Close', close: (page: Page) => page.getByTestId('card-close').click() },
    {
      way: 'Enter on Close',
      close: async (page: Page) => {
        await page.getByTestId('card-close').focus();
        await page.keyboard.press('Enter');
      },
    },
  ])('the card sheet opened from its tile with Enter and closed by $way: back on the tile, and Tab goes on from there', async ({ close }) => {
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    await tile(page, CARD).waitFor();
    await focusOpener(tile(page, CARD));
    await page.keyboard.press('Enter');
    await page.getByTestId('card-detail').waitFor();
    await waitForFocusIn(page, 'card-detail');
    // The bottom bar is behind the sheet too.
    expect(await page.locator(BOTTOM_BAR).evaluate((bar) => !!bar.closest('[inert]'))).toBe(true);
    await close(page);
    // At once, in the same turn as the key or the press: the board is given back before the sheet has faded.
    expect(await focusNow(page)).toMatchObject({ where: 'tasks-screen', mark: 'opener', hidden: false });
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await waitForMarkFocused(page);
    await page.keyboard.press('Tab');
    expect(await focusNow(page)).toMatchObject({ where: 'tasks-screen', hidden: false, name: 'Réorganiser le garage' });
  });

  it('a card moved to another column from the move sheet: the focus lands on the first tile of the column it left', async () => {
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    await focusOpener(tile(page, CARD));
    await page.keyboard.press('Enter');
    await waitForFocusIn(page, 'card-detail');
    await page.getByTestId('card-move').focus();
    await page.keyboard.press('Enter');
    await waitForFocusIn(page, 'move-sheet');
    const inbox = file.w.column('Personnel', 'gtd_inbox').id;
    await page.getByTestId('move-sheet').getByRole('button', { name: 'Someday' }).click();
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await page.getByTestId('page-' + inbox).locator(`[aria-label="${CARD}"]`).waitFor({ state: 'detached' });
    await page.waitForFunction((id) => {
      const el = document.activeElement;
      return !!el?.closest(`[data-testid="page-${id}"]`) && el.getAttribute('aria-label') === 'Réorganiser le garage';
    }, inbox);
  });

  /** Each sheet and dialog: the screen it is on, how its opener is reached and pressed, and its test id. */
  const MODALS: { name: string; path?: string; opener: (page: Page, w: World) => Promise<Locator>; dialog: string; press?: 'long' }[] = [
    { name: 'the move sheet', opener: inCard((p) => p.getByTestId('card-move')), dialog: 'move-sheet' },
    { name: 'the labels sheet', opener: inCard((p) => p.getByTestId('card-detail').getByRole('button', { name: 'Add a label' })), dialog: 'labels-sheet' },
    { name: 'the members sheet', opener: inCard((p) => p.getByTestId('card-detail').getByRole('button', { name: 'Add a member' })), dialog: 'members-sheet' },
    { name: 'the due-date sheet', opener: inCard((p) => p.getByTestId('due-badge')), dialog: 'due-sheet' },
    { name: 'the image viewer', opener: inCard((p) => p.getByRole('button', { name: /^View / }).first(), "Payer la facture d'électricité"), dialog: 'image-viewer' },
    { name: 'the filter sheet', opener: async (p) => p.getByRole('button', { name: 'Filter' }), dialog: 'filter-sheet' },
    { name: 'the rename dialog', opener: async (p, w) => p.getByTestId('tab-' + w.column('Personnel', 'gtd_next').id), dialog: 'rename-dialog', press: 'long' },
    { name: 'the new project sheet', path: '/projects', opener: async (p) => p.getByTestId('create-project'), dialog: 'create-sheet' },
    { name: 'the organisation sheet', path: '/organisations', opener: async (p) => p.getByTestId('create-organisation'), dialog: 'create-org-sheet' },
    { name: 'the member sheet', path: '/project-settings', opener: async (p) => p.getByTestId('invite'), dialog: 'add-sheet' },
    { name: 'the label sheet', path: '/project-settings', opener: async (p) => p.getByRole('button', { name: 'Modifier Urgent' }), dialog: 'label-sheet' },
    { name: 'the name sheet', path: '/settings', opener: async (p) => p.getByRole('button', { name: 'Edit' }), dialog: 'name-sheet' },
  ];

  it.each(MODALS)('$name: in on opening, the page behind out of reach, back on its opener after Escape', async ({ path, opener, dialog, press }) => {
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    if (path) {
      await page.goto(new URL(path, page.url()).toString());
      await page.waitForFunction((p) => location.pathname === p, path);
    }
    const button = await opener(page, file.w);
    await button.waitFor();
    if (press === 'long') {
      // A long press with the mouse: the press itself focuses the control.
      const box = (await button.boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await markFocused(page);
      await page.waitForTimeout(700);
      await page.mouse.up();
    } else {
      await focusOpener(button);
      await page.keyboard.press('Enter');
    }
    await page.getByTestId(dialog).waitFor();
    await waitForFocusIn(page, dialog);
    // Its dialog role, there from the opening on.
    await page.waitForFunction((id) => !!document.querySelector(`[data-testid="${id}"]`)?.closest('[role="dialog"]'), dialog);
    await page.keyboard.press('Escape');
    await page.getByTestId(dialog).waitFor({ state: 'detached' });
    await waitForMarkFocused(page);
  });

  it("a day's list of cards, and a card opened from it: back on the day's \"+N\" after each", async () => {
    const now = new Date();
    const day = new Date(now.getFullYear(), now.getMonth(), 15, 12);
    const due = day.getTime();
    const inbox = file.w.column('Personnel', 'gtd_inbox').id;
    for (let i = 1; i <= 4; i++) {
      const card = await asAlice<{ id: string }>(file.w, 'POST', `/api/columns/${inbox}/cards`, { title: `Jour chargé ${i}` });
      await asAlice(file.w, 'PATCH', `/api/cards/${card.id}`, { due_date: due });
    }
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    await page.goto(new URL('/calendar', page.url()).toString());
    const cell = `day-${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-15`;
    const more = page.getByTestId(cell).getByRole('button', { name: /^Show \d+ more cards$/ });
    await focusOpener(more);
    await page.keyboard.press('Enter');
    await waitForFocusIn(page, 'overflow-dialog');
    await page.waitForFunction(() => !!document.querySelector('[data-testid="overflow-dialog"]')?.closest('[role="dialog"]'));
    await page.keyboard.press('Escape');
    await page.getByTestId('overflow-dialog').waitFor({ state: 'detached' });
    await waitForMarkFocused(page);

    await page.keyboard.press('Enter');
    await waitForFocusIn(page, 'overflow-dialog');
    await page.getByTestId('overflow-dialog').getByRole('button', { name: 'Jour chargé 4', exact: true }).focus();
    await page.keyboard.press('Enter');
    await waitForFocusIn(page, 'card-detail');
    await page.getByTestId('overflow-dialog').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await waitForMarkFocused(page);
  });

  it('the announcement, opened by nothing: once closed, the focus is on the page, not lost', async () => {
    await control.setAnnouncements(base, [{ id: 'reach-1', title: 'Nouveautés', body: 'Une nouvelle version est là.' }]);
    file.app = await openBoard(file.b.browser, file.w, 'Personnel', { storage: { 'announcements-initialised': '1', 'announcements-seen': '[]' } });
    const { page } = file.app;
    await page.getByRole('dialog', { name: 'Nouveautés' }).waitFor();
    await waitForFocusIn(page, 'announcement');
    expect(await page.getByTestId('board-pages').evaluate((b) => !!b.closest('[inert]'))).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByTestId('announcement').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement !== document.body && !document.activeElement?.closest('[inert], [aria-hidden="true"]'));
    expect((await focusNow(page)).where).toBe('tasks-screen');
  });
});

/** An opener inside the card sheet of `title`, once the sheet is open. */
function inCard(find: (page: Page) => Locator, title = 'Appeler le plombier') {
  return async (page: Page) => {
    await openCardTile(page, title);
    return find(page);
  };
}
