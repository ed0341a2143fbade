// Every sheet and dialog, opened one after another in one page that has lived a while (a crash notice at start
// and an announcement arriving over it): each is one element with its role, modal and named by its title, at
// every opening; Escape closes the top one only, and the focus goes back to what opened it. And every long
// press has the desktop's ways: a right click, the context-menu key and Shift+F10 do what it does.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, goInApp, openBoard, openCardTile, requests, type World } from './board-helpers';
import { shownText, until } from './support/fixture';

const file = boardFile({ beforeEach: () => control.setAnnouncements(base, []) });

/** The dialog element of `testId`: its role, modality and name, how many dialogs hold it, and whether it is heard. */
async function dialogState(page: Page, testId: string, role: string, title: string) {
  const own = await page.evaluate((id) => {
    const el = document.querySelector(`[data-testid="${id}"]`)!;
    const around = Array.from(document.querySelectorAll('[role="dialog"], [role="alertdialog"]')).filter((d) => d.contains(el)).length;
    return { role: el.getAttribute('role'), modal: el.getAttribute('aria-modal'), name: el.getAttribute('aria-label'), around };
  }, testId);
  // What assistive technology finds: the page behind and any layer around are out of the tree.
  const heard = await page.getByRole(role as 'dialog', { name: title, exact: true }).count();
  return { ...own, heard };
}

const markFocused = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement).setAttribute('data-e2e-mark', 'opener'));

/** Whether the focus comes back to the marked opener (or, for a dialog opened by nothing, anywhere but the page). */
function focusBack(page: Page, opener: boolean) {
  return page
    .waitForFunction(
      (mark) => {
        const el = document.activeElement;
        if (!el || el === document.body || el.closest('[inert], [aria-hidden="true"]')) return false;
        return !mark || el.getAttribute('data-e2e-mark') === 'opener';
      },
      opener,
      { timeout: 5000 },
    )
    .then(
      () => true,
      () => false,
    );
}

const focusIn = (page: Page, testId: string) =>
  page
    .waitForFunction((id) => !!document.activeElement?.closest(`[data-testid="${id}"]`), testId, { timeout: 5000 })
    .then(
      () => true,
      () => false,
    );

const gone = (page: Page, testId: string) =>
  page
    .getByTestId(testId)
    .waitFor({ state: 'detached', timeout: 5000 })
    .then(
      () => true,
      () => false,
    );

const tile = (page: Page, title: string) => page.getByTestId('board-pages').getByRole('button', { name: title, exact: true });

/** An opener inside the card sheet of `title`, the sheet opened first. */
const inCard =
  (find: (page: Page) => Locator, title = 'Appeler le plombier') =>
  async (page: Page) => {
    await openCardTile(page, title);
    return find(page);
  };

interface Case {
  dialog: string;
  path: string;
  title: string;
  opener: (page: Page, w: World) => Promise<Locator>;
  /** The key that opens it from its opener: Enter, or the context-menu key where a long press would. */
  key?: string;
  /** Where the sheet stands over the card sheet, which closes after it. */
  overCard?: boolean;
}

const CASES: Case[] = [
  {
    dialog: 'card-detail',
    path: '/tasks',
    title: 'Appeler le plombier',
    opener: async (p, w) => {
      // Its tile is on the first page, which another case may have left.
      const inbox = w.column('Personnel', 'gtd_inbox').id;
      await p.getByTestId('tab-' + inbox).click();
      await p.waitForFunction((id) => !document.querySelector(`[data-testid="page-${id}"]`)?.closest('[inert]'), inbox);
      return tile(p, 'Appeler le plombier');
    },
  },
  { dialog: 'move-sheet', path: '/tasks', title: 'Move to', opener: inCard((p) => p.getByTestId('card-move')), overCard: true },
  { dialog: 'labels-sheet', path: '/tasks', title: 'PROJECT LABELS', opener: inCard((p) => p.getByTestId('card-detail').getByRole('button', { name: 'Add a label' })), overCard: true },
  { dialog: 'members-sheet', path: '/tasks', title: 'Project members', opener: inCard((p) => p.getByTestId('card-detail').getByRole('button', { name: 'Add a member' })), overCard: true },
  { dialog: 'due-sheet', path: '/tasks', title: 'DUE DATE', opener: inCard((p) => p.getByTestId('due-badge')), overCard: true },
  {
    dialog: 'image-viewer',
    path: '/tasks',
    title: 'facture.png',
    opener: inCard((p) => p.getByRole('button', { name: /^View / }).first(), "Payer la facture d'électricité"),
    overCard: true,
  },
  { dialog: 'filter-sheet', path: '/tasks', title: 'Filter cards', opener: async (p) => p.getByRole('button', { name: 'Filter' }) },
  { dialog: 'rename-dialog', path: '/tasks', title: 'Rename column', opener: async (p, w) => p.getByTestId('tab-' + w.column('Personnel', 'gtd_next').id), key: 'ContextMenu' },
  { dialog: 'overflow-dialog', path: '/calendar', title: 'All cards', opener: async (p) => p.getByRole('button', { name: /^Show \d+ more cards$/ }).first() },
  { dialog: 'create-sheet', path: '/projects', title: 'New project', opener: async (p) => p.getByTestId('create-project') },
  { dialog: 'create-org-sheet', path: '/organisations', title: 'NEW ORGANISATION', opener: async (p) => p.getByTestId('create-organisation') },
  { dialog: 'add-sheet', path: '/project-settings', title: 'ADD TO PROJECT', opener: async (p) => p.getByTestId('invite') },
  { dialog: 'label-sheet', path: '/project-settings', title: 'EDIT LABEL', opener: async (p) => p.getByRole('button', { name: 'Modifier Urgent' }) },
  { dialog: 'name-sheet', path: '/settings', title: 'EDIT PROFILE', opener: async (p) => p.getByRole('button', { name: 'Edit' }) },
];

const SEEN_AS = (c: { dialog: string; title: string }, role = 'dialog') => ({ dialog: c.dialog, role, modal: 'true', name: c.title, around: 1, heard: 1, escape: true, back: true });

describe('every sheet and dialog in one long session', () => {
  it('a crash notice and an announcement over it at start, then each of the others in turn, twice: one named modal each time, closed by Escape, the focus back on its opener', async () => {
    // Four cards on one day give the calendar its "+N".
    const now = new Date();
    const inbox = file.w.column('Personnel', 'gtd_inbox').id;
    for (let i = 1; i <= 4; i++) {
      const card = await asAlice<{ id: string }>(file.w, 'POST', `/api/columns/${inbox}/cards`, { title: `Jour chargé ${i}` });
      await asAlice(file.w, 'PATCH', `/api/cards/${card.id}`, { due_date: new Date(now.getFullYear(), now.getMonth(), 15, 12).getTime() });
    }
    // The announcement comes after the page has started, over the crash notice.
    await control.setAnnouncements(base, [{ id: 'long-1', title: 'Nouveautés', body: 'Une nouvelle version est là.' }]);
    await control.addFault(base, { path: '/web/announcements.json', delayMs: 2500 });
    const crash = { nom: 'TypeError', message: 'x is undefined', stack: null, componentStack: '', date: new Date().toISOString() };
    file.app = await openBoard(file.b.browser, file.w, 'Personnel', {
      storage: { 'announcements-initialised': '1', 'announcements-seen': '[]', dernier_crash: JSON.stringify(crash) },
    });
    const { page } = file.app;
    const seen: Record<string, unknown>[] = [];

    await page.getByTestId('last-crash').waitFor();
    await page.getByTestId('announcement').waitFor();
    const notice = { dialog: 'last-crash', title: 'Un plantage a été détecté' };
    const news = { dialog: 'announcement', title: 'Nouveautés' };
    // Behind the announcement, the notice is out of the tree but keeps its role.
    seen.push({ dialog: notice.dialog, behind: true, ...(await dialogState(page, notice.dialog, 'alertdialog', notice.title)) });
    seen.push({ dialog: news.dialog, ...(await dialogState(page, news.dialog, 'dialog', news.title)) });
    await page.keyboard.press('Escape');
    seen[1].escape = await gone(page, news.dialog);
    // Escape closed the announcement only: the notice beneath is heard again, and the focus is in it.
    seen[1].back = await focusIn(page, notice.dialog);
    seen.push({ dialog: notice.dialog, ...(await dialogState(page, notice.dialog, 'alertdialog', notice.title)) });
    await page.keyboard.press('Escape');
    seen[2].escape = await gone(page, notice.dialog);
    seen[2].back = await focusBack(page, false);

    for (const round of [1, 2]) {
      for (const c of CASES) {
        if (new URL(page.url()).pathname !== c.path) await goInApp(page, c.path);
        const opener = await c.opener(page, file.w);
        await opener.waitFor();
        await opener.focus();
        await markFocused(page);
        await page.keyboard.press(c.key ?? 'Enter');
        await page.getByTestId(c.dialog).waitFor();
        await focusIn(page, c.dialog);
        const state = await dialogState(page, c.dialog, 'dialog', c.title);
        await page.keyboard.press('Escape');
        const escape = await gone(page, c.dialog);
        const back = await focusBack(page, true);
        seen.push({ round, dialog: c.dialog, ...state, escape, back });
        await page.evaluate(() => document.querySelector('[data-e2e-mark]')?.removeAttribute('data-e2e-mark'));
        if (c.overCard) {
          await page.keyboard.press('Escape');
          await page.getByTestId('card-detail').waitFor({ state: 'detached' });
        }
      }
    }
    const { escape: _e, back: _b, ...behind } = SEEN_AS(notice, 'alertdialog');
    expect(seen).toEqual([
      { ...behind, behind: true, heard: 0 },
      SEEN_AS(news),
      SEEN_AS(notice, 'alertdialog'),
      ...[1, 2].flatMap((round) => CASES.map((c) => ({ round, ...SEEN_AS(c) }))),
    ]);
    // Put away by Escape, the notice stays recorded until its "Fermer".
    expect(await page.evaluate(() => localStorage.getItem('dernier_crash'))).not.toBeNull();
  });
});

/** The desktop's ways to a long press, on a control that has the focus. */
const WAYS: { way: string; go: (control: Locator) => Promise<void> }[] = [
  { way: 'a right click', go: (c) => c.click({ button: 'right' }) },
  { way: 'the context-menu key', go: (c) => c.press('ContextMenu') },
  { way: 'Shift+F10', go: (c) => c.press('Shift+F10') },
];

interface LongPress {
  control: string;
  project?: string;
  path?: string;
  find: (page: Page, w: World) => Locator;
  /** What the long press did, once it has, in words; then the page made ready for the next way. */
  outcome: (page: Page, w: World, asked: string[]) => Promise<string>;
}

const toastGone = (page: Page) => page.getByTestId('toast-banner').waitFor({ state: 'detached', timeout: 15000 });

const LONG_PRESSES: LongPress[] = [
  {
    control: "a column's tab",
    find: (p, w) => p.getByTestId('tab-' + w.column('Personnel', 'gtd_next').id),
    outcome: async (page) => {
      const field = page.getByTestId('rename-dialog').getByLabel('Column name');
      await field.waitFor();
      const said = `the rename dialog holding "${await field.inputValue()}"`;
      await page.keyboard.press('Escape');
      await page.getByTestId('rename-dialog').waitFor({ state: 'detached' });
      return said;
    },
  },
  {
    control: "a column's tab in a read-only project",
    project: 'Fête de quartier',
    find: (p, w) => p.getByTestId('tab-' + w.column('Fête de quartier', 'gtd_next').id),
    outcome: async (page) => {
      await page.getByTestId('toast-banner').waitFor();
      const said = `the toast "${await shownText(page.getByTestId('toast-banner'))}", ${await page.getByTestId('rename-dialog').count()} dialog`;
      await toastGone(page);
      return said;
    },
  },
  {
    control: 'a notification',
    path: '/notifications',
    find: (p) => p.getByRole('button', { name: 'Nouveau message du formulaire de contact', exact: true }),
    outcome: async (page, w) => {
      const inbox = w.column('Personnel', 'gtd_inbox').id;
      await page.waitForFunction(() => location.pathname === '/tasks');
      await page.getByTestId('card-detail').waitFor();
      const made = (await requests({ method: 'POST', path: `/api/columns/${inbox}/cards` })).length;
      const said = `the card "${await page.getByTestId('card-detail').getAttribute('aria-label')}" open, ${made} made so far`;
      await page.keyboard.press('Escape');
      await page.getByTestId('card-detail').waitFor({ state: 'detached' });
      await goInApp(page, '/notifications');
      return said;
    },
  },
  {
    control: "the row of a project Alice owns",
    path: '/projects',
    find: (p, w) => p.locator(`[data-testid^="project-"][data-testid$="-${w.project('Personnel').id}"]`),
    outcome: async (page, _w, asked) => {
      await until('both options asked', () => asked.length >= 2);
      const said = `the question "${asked.map((q) => q.split('\n\n').slice(0, 3).join(' / ')).join('" then "')}"`;
      asked.length = 0;
      return said;
    },
  },
  {
    control: "the row of a project Alice only edits",
    path: '/projects',
    find: (p, w) => p.locator(`[data-testid^="project-"][data-testid$="-${w.project('Fête de quartier').id}"]`),
    outcome: async (page, w, asked) => {
      // A long press there does nothing: the questions of Alice's own project, asked next, come alone.
      const own = page.locator(`[data-testid^="project-"][data-testid$="-${w.project('Personnel').id}"]`);
      await own.focus();
      await own.press('ContextMenu');
      await until('the questions of her own project', () => asked.length >= 2);
      const said = `${asked.map((q) => q.split('\n')[0]).join(', ')}, still on ${new URL(page.url()).pathname}`;
      asked.length = 0;
      return said;
    },
  },
];

const OUTCOMES: Record<string, (n: number) => string> = {
  "a column's tab": () => 'the rename dialog holding "NEXT"',
  "a column's tab in a read-only project": () => 'the toast "This shared project is read-only: none of its owners has an up-to-date membership.", 0 dialog',
  'a notification': (n) => `the card "Nouveau message du formulaire de contact" open, ${n} made so far`,
  "the row of a project Alice owns": () => 'the question "Personnel / Actions / Edit ?" then "Personnel / Actions / Delete ?"',
  "the row of a project Alice only edits": () => 'Personnel, Personnel, still on /projects',
};

describe("the desktop's ways to a long press", () => {
  it.each(LONG_PRESSES)('$control: a right click, the context-menu key and Shift+F10 each do what the long press does', async ({ control: name, project, path, find, outcome }) => {
    file.app = await openBoard(file.b.browser, file.w, project ?? 'Personnel');
    const { page } = file.app;
    const asked: string[] = [];
    // Every question is declined: only whether it was asked counts.
    page.on('dialog', (d) => {
      asked.push(d.message());
      void d.dismiss();
    });
    if (path) await goInApp(page, path);
    const seen: string[] = [];
    for (const { go } of WAYS) {
      const target = find(page, file.w);
      await target.waitFor();
      await target.focus();
      await go(target);
      seen.push(await outcome(page, file.w, asked));
    }
    expect(seen).toEqual(WAYS.map((_, i) => OUTCOMES[name](i + 1)));
  });
});
