// What the keyboard is left on after an action: the focus never falls to the page when the control pressed goes
// (the next item, the previous one, the list's add control; a toggled row keeps it; the comment field after a
// sent comment; the tile that takes a card's place, else its column's tab). Space presses every checkbox and
// switch without scrolling, and the labels and members sheets say which rows are chosen.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, goInApp, openBoard, openCardTile, type World } from './board-helpers';
import { openApp } from './support/browser';

const file = boardFile({ beforeEach: () => control.setAnnouncements(base, []) });

const MEETING = "Préparer la réunion d'équipe";
const sheet = (page: Page) => page.getByTestId('card-detail');
const tile = (page: Page, title: string) => page.getByTestId('board-pages').getByRole('button', { name: title, exact: true });

/** Focuses the control and presses the key, as the keyboard would. */
async function press(control: Locator, key = 'Enter') {
  await control.focus();
  await control.page().keyboard.press(key);
}

/** What has the focus: its name, or "body" when nothing has. */
const focusName = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return !el || el === document.body ? 'body' : (el.getAttribute('aria-label') ?? el.innerText.trim());
  });

/** Opens the card from its tile with the keyboard: the tile is then the sheet's opener. */
async function openByKeys(page: Page, title: string) {
  await tile(page, title).waitFor();
  await press(tile(page, title));
  await sheet(page).waitFor();
  await page.waitForFunction(() => !document.querySelector('[data-testid="card-detail"] [role="progressbar"]'));
}

interface ActionCase {
  action: string;
  /** Makes the world the case needs, before the page opens. */
  arrange?: (w: World) => Promise<unknown>;
  /** Acts with the keyboard and waits for the action's effect; gives the control the focus must land on. */
  act: (page: Page, w: World) => Promise<Locator>;
}

/** A control pressed that goes with what it removes, and the control the focus lands on instead. */
const REMOVALS = [
  { action: 'deleting a checklist item: the next item, on its delete button', card: MEETING, control: 'Delete Envoyer les invitations', lands: 'Delete Préparer les chiffres' },
  { action: 'deleting the last checklist item: the one before it', card: MEETING, control: 'Delete Préparer les chiffres', lands: 'Delete Envoyer les invitations' },
  { action: 'removing a label chip: the next chip', card: 'Réorganiser le garage', control: 'Idée, remove label', lands: 'Maison, remove label' },
  { action: 'removing the only label chip: the add-label chip', card: MEETING, control: 'Travail, remove label', lands: 'Add a label' },
  { action: 'removing the only member of the card: the add-member button', card: MEETING, control: 'Remove Alice Martin', lands: 'Add a member' },
];

const ACTIONS: ActionCase[] = [
  ...REMOVALS.map(({ action, card, control, lands }) => ({
    action,
    act: async (page: Page) => {
      await openCardTile(page, card);
      await press(sheet(page).getByRole('button', { name: control }));
      await sheet(page).getByRole('button', { name: control }).waitFor({ state: 'detached' });
      return sheet(page).getByRole('button', { name: lands });
    },
  })),
  {
    action: 'ticking a checklist box with Space: the box',
    act: async (page) => {
      await openCardTile(page, MEETING);
      const box = sheet(page).getByRole('checkbox', { name: 'Envoyer les invitations' });
      await press(box, 'Space');
      await sheet(page).getByRole('checkbox', { name: 'Envoyer les invitations', checked: true }).waitFor();
      return box;
    },
  },
  {
    action: 'deleting a comment: the next one',
    arrange: (w) => asAlice(w, 'POST', `/api/cards/${cardId(w, MEETING)}/comments`, { content: 'Et réserver le vidéoprojecteur.' }),
    act: async (page) => {
      await openCardTile(page, MEETING);
      const boxes = sheet(page).locator('[data-testid^="comment-"]:has([aria-label="Delete comment"])');
      await boxes.nth(1).waitFor();
      const [first, second] = await boxes.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')!));
      await press(sheet(page).getByTestId(first).getByRole('button', { name: 'Delete comment' }));
      await sheet(page).getByTestId(first).waitFor({ state: 'detached' });
      return sheet(page).getByTestId(second).getByRole('button', { name: 'Delete comment' });
    },
  },
  {
    action: 'deleting the only comment: the comment field',
    act: async (page) => {
      await openCardTile(page, MEETING);
      await press(sheet(page).getByRole('button', { name: 'Delete comment' }));
      await sheet(page).getByText('Penser à inviter la compta.').waitFor({ state: 'detached' });
      return sheet(page).getByTestId('comment-draft');
    },
  },
  {
    action: 'sending a comment from its button: the comment field, emptied',
    act: async (page) => {
      await openCardTile(page, MEETING);
      await sheet(page).getByTestId('comment-draft').fill('Ordre du jour envoyé.');
      await press(sheet(page).getByRole('button', { name: 'Send comment' }));
      await sheet(page).getByText('Ordre du jour envoyé.').waitFor();
      await page.waitForFunction(() => (document.querySelector('[data-testid="comment-draft"]') as HTMLTextAreaElement).value === '');
      return sheet(page).getByTestId('comment-draft');
    },
  },
  // A row of a sheet put on the card or taken off, with either key.
  ...(['Enter', 'Space'] as const).flatMap((key) =>
    [
      { what: 'putting a label on', opener: 'Add a label', sheetId: 'labels-sheet', row: 'Urgent', after: true },
      { what: 'taking a member off', opener: 'Add a member', sheetId: 'members-sheet', row: 'Alice Martin', after: false },
    ].map(({ what, opener, sheetId, row, after }) => ({
      action: `${what} with ${key} in its sheet: its row`,
      act: async (page: Page) => {
        await openCardTile(page, MEETING);
        await press(sheet(page).getByRole('button', { name: opener }));
        const checkbox = page.getByTestId(sheetId).getByRole('checkbox', { name: row });
        await press(checkbox, key);
        await page.getByTestId(sheetId).getByRole('checkbox', { name: row, checked: after }).waitFor();
        return checkbox;
      },
    })),
  ),
  {
    action: "deleting a label in the project's settings: the next label's delete button",
    act: async (page) => {
      await goInApp(page, '/project-settings');
      const deletes = page.getByRole('button', { name: /^Supprimer / });
      await deletes.first().waitFor();
      const names = await deletes.evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')!));
      await press(page.getByRole('button', { name: names[1], exact: true }));
      await page.getByRole('button', { name: names[1], exact: true }).waitFor({ state: 'detached' });
      return page.getByRole('button', { name: names[2], exact: true });
    },
  },
  {
    action: 'Mark done on a card opened from its tile: the tile that took its place',
    act: async (page) => {
      await openByKeys(page, 'Appeler le plombier');
      await press(sheet(page).getByRole('button', { name: 'Mark done' }));
      await sheet(page).waitFor({ state: 'detached' });
      await tile(page, 'Appeler le plombier').waitFor({ state: 'detached' });
      return tile(page, 'Réorganiser le garage');
    },
  },
  {
    action: "moving the last card of a column: the column's tab",
    act: async (page, w) => {
      await openByKeys(page, 'Réorganiser le garage');
      await press(sheet(page).getByTestId('card-move'));
      await press(page.getByTestId('move-sheet').getByRole('button', { name: 'Someday' }));
      await sheet(page).waitFor({ state: 'detached' });
      const inbox = w.column('Personnel', 'gtd_inbox').id;
      await page.getByTestId('page-' + inbox).getByRole('button', { name: 'Réorganiser le garage', exact: true }).waitFor({ state: 'detached' });
      return page.getByTestId('tab-' + inbox);
    },
  },
];

function cardId(w: World, title: string): string {
  const card = (w as World & { cards?: Record<string, string> }).cards?.[title];
  if (!card) throw new Error('no card ' + title);
  return card;
}

/** The ids of the demo's cards by title, for arranging a case through the API. */
async function withCards(w: World): Promise<World> {
  const perso = w.project('Personnel');
  const cards: Record<string, string> = {};
  for (const column of perso.columns) {
    for (const c of await asAlice<{ id: string; title: string }[]>(w, 'GET', `/api/columns/${column.id}/cards`)) cards[c.title] = c.id;
  }
  return Object.assign(w, { cards });
}

describe('the focus after an action taken with the keyboard', () => {
  it.each(ACTIONS)('$action', async ({ arrange, act }) => {
    if (arrange) await arrange(await withCards(file.w));
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    // The questions before a deletion are answered yes.
    page.on('dialog', (d) => void d.accept());
    const expected = await act(page, file.w);
    await expected.waitFor();
    await page
      .waitForFunction((el) => document.activeElement === el, await expected.elementHandle(), { timeout: 5000 })
      .catch(() => undefined);
    const want = await expected.evaluate((el) => el.getAttribute('aria-label') ?? (el as HTMLElement).innerText.trim());
    expect({ focus: await focusName(page), on: await expected.evaluate((el) => el === document.activeElement) }).toEqual({ focus: want, on: true });
  });
});

/** The scroll offsets of every scrolled box and of the page, to see that a key scrolled nothing. */
const scrolls = (page: Page) =>
  page.evaluate(() => [window.scrollY, ...Array.from(document.querySelectorAll('*')).filter((e) => e.scrollHeight > e.clientHeight).map((e) => e.scrollTop)]);

interface ToggleCase {
  control: string;
  open: (page: Page) => Promise<Locator>;
  path?: string;
  signedOut?: boolean;
}

const checked = (c: Locator) => c.evaluate((el) => (el instanceof HTMLInputElement ? el.checked : el.getAttribute('aria-checked') === 'true'));

const TOGGLES: ToggleCase[] = [
  {
    control: "a checklist item's box",
    open: async (page) => {
      await openCardTile(page, MEETING);
      return sheet(page).getByRole('checkbox', { name: 'Préparer les chiffres' });
    },
  },
  {
    control: 'a label of the filter sheet',
    open: async (page) => {
      await press(page.getByRole('button', { name: 'Filter' }));
      return page.getByTestId('filter-sheet').getByRole('checkbox', { name: 'Maison' });
    },
  },
  {
    control: 'a member of the filter sheet',
    open: async (page) => {
      await press(page.getByRole('button', { name: 'Filter' }));
      return page.getByTestId('filter-sheet').getByRole('checkbox', { name: 'Alice Martin' });
    },
  },
  {
    control: 'a row of the labels sheet',
    open: async (page) => {
      await openCardTile(page, MEETING);
      await press(sheet(page).getByRole('button', { name: 'Add a label' }));
      return page.getByTestId('labels-sheet').getByRole('checkbox', { name: 'Idée' });
    },
  },
  {
    control: 'a row of the members sheet',
    open: async (page) => {
      await openCardTile(page, MEETING);
      await press(sheet(page).getByRole('button', { name: 'Add a member' }));
      return page.getByTestId('members-sheet').getByRole('checkbox', { name: 'Alice Martin' });
    },
  },
  {
    control: 'the community AI switch',
    path: '/reglages/ia',
    open: async (page) => page.getByRole('switch', { name: 'Marrowvale AI' }),
  },
  {
    control: 'Remember me on the sign-in screen',
    signedOut: true,
    open: async (page) => {
      // In the shell the password's section opens behind its switch.
      await press(page.getByTestId('password-switch'));
      return page.getByRole('checkbox', { name: 'Remember me' });
    },
  },
];

describe('Space on every checkbox and switch', () => {
  it.each(TOGGLES)('$control: Space toggles it, twice back, and nothing scrolls', async ({ open, path, signedOut }) => {
    const app = signedOut ? await openApp(file.b.browser, { shell: true, path: '/login' }) : await openBoard(file.b.browser, file.w, 'Personnel');
    file.app = app;
    const { page } = app;
    if (path) await goInApp(page, path);
    const box = await open(page);
    await box.waitFor();
    await box.focus();
    const before = await checked(box);
    const at = await scrolls(page);
    const states: boolean[] = [];
    for (let i = 0; i < 2; i++) {
      await page.keyboard.press('Space');
      await expect.poll(() => checked(box)).toBe(i === 0 ? !before : before);
      states.push(await checked(box));
    }
    expect({ states, scrolled: await scrolls(page), focused: await box.evaluate((el) => el === document.activeElement) }).toEqual({
      states: [!before, before],
      scrolled: at,
      focused: true,
    });
  });
});

describe('what the labels and members sheets say is chosen', () => {
  it('each row is a checkbox, checked when on the card; the name stays the same either way', async () => {
    file.app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = file.app;
    const rows = (id: string) =>
      page
        .getByTestId(id)
        .getByRole('checkbox')
        .evaluateAll((els) => els.map((e) => [e.getAttribute('aria-label'), e.getAttribute('aria-checked')]));
    await openCardTile(page, 'Réorganiser le garage');
    await press(sheet(page).getByRole('button', { name: 'Add a label' }));
    await page.getByTestId('labels-sheet').waitFor();
    expect(Object.fromEntries(await rows('labels-sheet'))).toEqual({ Urgent: 'false', Maison: 'true', Travail: 'false', Idée: 'true' });
    await page.keyboard.press('Escape');
    await press(sheet(page).getByRole('button', { name: 'Add a member' }));
    await page.getByTestId('members-sheet').waitFor();
    expect(await rows('members-sheet')).toEqual([['Alice Martin', 'false']]);
    await page.getByTestId('members-sheet').getByRole('checkbox', { name: 'Alice Martin' }).press('Enter');
    await page.getByTestId('members-sheet').getByRole('checkbox', { name: 'Alice Martin', checked: true }).waitFor();
    expect(await rows('members-sheet')).toEqual([['Alice Martin', 'true']]);
  });
});
