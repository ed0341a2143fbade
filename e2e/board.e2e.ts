// The task board against the stand-in: pages, counts, first page, rename, quick add, the pending
// card, reloads and the overlapping-load rule.
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import {
  asAlice,
  base,
  boardFile,
  clearRequests,
  longPress,
  openBoard,
  projectStore,
  requests,
  selectedTab,
  tabIds,
  tabTexts,
  waitForRequest,
  writes,
} from './board-helpers';

const file = boardFile();

const PERSO = 'Personnel';
const SITE = 'Site web';
const FETE = 'Fête de quartier';

describe('board pages', () => {
  it('shows the GTD pages in order, custom columns after them, no archive, with counts', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = app;
    const col = (t: string) => file.w.column(PERSO, t).id;
    await page.waitForSelector(`[data-testid="tab-${col('gtd_inbox')}"]`);
    expect(await tabIds(page)).toEqual([
      col('gtd_inbox'), col('gtd_someday'), col('gtd_next'), col('gtd_urgent'), col('gtd_waiting'), col('gtd_done'), col('Lectures'),
    ]);
    expect(await tabTexts(page)).toEqual(['INBOX 2', 'SOMEDAY 1', 'NEXT 1', 'URGENT 1', 'WAITING 1', 'DONE 1', 'LECTURES 1']);
    // The inbox has cards: the board stays on it.
    await page.waitForTimeout(300);
    expect(await selectedTab(page)).toBe(col('gtd_inbox'));
    expect(await page.getByText('Ancienne liste de courses').count()).toBe(0);
    // One load at mount: one request per column, archive included, beside the project and its labels.
    const cardsGets = await requests({ method: 'GET', path: '/api/columns/*/cards' });
    expect(cardsGets.map((r) => r.pathname).sort()).toEqual(file.w.project(PERSO).columns.map((c) => `/api/columns/${c.id}/cards`).sort());
    expect(await requests({ method: 'GET', path: `/api/projects/${file.w.project(PERSO).id}` })).toHaveLength(1);
    await app.close();
  });

  it('jumps to the urgent page 50 ms after loading when the inbox is empty', async () => {
    const inbox = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(SITE, 'gtd_inbox').id}/cards`);
    for (const c of inbox) await asAlice(file.w, 'DELETE', `/api/cards/${c.id}`);
    const app = await openBoard(file.b.browser, file.w, SITE);
    await app.page.waitForFunction(
      (id) => document.querySelector(`[data-testid="tab-${id}"]`)?.getAttribute('aria-selected') === 'true',
      file.w.column(SITE, 'gtd_urgent').id,
      { timeout: 5000 },
    );
    await app.page.getByText('Menu cassé sur mobile').waitFor();
    await app.close();
  });

  it('pages with a horizontal trackpad scroll and marks the tab the pages rest on', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const box = (await app.page.getByTestId('board-pages').boundingBox())!;
    await app.page.mouse.move(box.x + 400, box.y + 300);
    await app.page.mouse.wheel(1400, 0);
    await app.page.waitForFunction(
      (id) => document.querySelector(`[data-testid="tab-${id}"]`)?.getAttribute('aria-selected') === 'true',
      file.w.column(PERSO, 'gtd_someday').id,
      { timeout: 5000 },
    );
    await app.page.getByRole('button', { name: 'Apprendre le piano', exact: true }).waitFor();
    await app.close();
  });

  it('filters by labels OR, members OR, the two AND-ed, in tiles and counts', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = app;
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByRole('checkbox', { name: 'Maison' }).click();
    await page.getByRole('checkbox', { name: 'Urgent' }).click();
    await page.getByRole('button', { name: 'Close' }).click();
    const texts = await tabTexts(page);
    // Maison or Urgent: two inbox cards, the bill (urgent) and the passport (done).
    expect(texts).toEqual(['INBOX 2', 'SOMEDAY', 'NEXT', 'URGENT 1', 'WAITING', 'DONE 1', 'LECTURES']);
    expect(await page.getByTestId('filter-count').innerText()).toBe('2');
    // Adding a member nobody in this project carries hides everything.
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByRole('checkbox', { name: 'Alice Martin' }).click();
    await page.getByRole('button', { name: 'Close' }).click();
    const after = await tabTexts(page);
    expect(after).toEqual(['INBOX', 'SOMEDAY', 'NEXT', 'URGENT', 'WAITING', 'DONE', 'LECTURES']);
    await page.getByText('Nothing here.').first().waitFor();
    expect(await requests({ method: 'GET', path: '/api/cards*' })).toEqual([]);
    await app.close();
  });
});

describe('rename', () => {
  it('renames a column after a 500 ms long press', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const next = file.w.column(PERSO, 'gtd_next').id;
    await longPress(app.page, `[data-testid="tab-${next}"]`);
    const field = app.page.getByLabel('Column name');
    expect(await field.inputValue()).toBe('NEXT');
    await field.fill('  Actions  ');
    await app.page.getByRole('button', { name: 'Rename', exact: true }).click();
    const req = await waitForRequest('PATCH', `/api/columns/${next}`);
    expect(req.json).toEqual({ name: 'Actions' });
    await app.page.getByRole('tab', { name: /ACTIONS/ }).waitFor();
    await app.close();
  });

  it('refuses a rename in a read-only project without a request', async () => {
    const app = await openBoard(file.b.browser, file.w, FETE);
    await clearRequests();
    await longPress(app.page, `[data-testid="tab-${file.w.column(FETE, 'gtd_inbox').id}"]`);
    await app.page.getByText('This shared project is read-only: none of its owners has an up-to-date membership.').waitFor();
    expect(await app.page.getByLabel('Column name').count()).toBe(0);
    expect(await writes()).toEqual([]);
    await app.page.getByTestId('read-only-banner').waitFor();
    expect(await app.page.getByRole('button', { name: 'Add a task' }).isDisabled()).toBe(true);
    await app.close();
  });
});

describe('quick add', () => {
  it('adds a card to the current page and reloads', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await app.page.getByLabel('New task title').fill('  Acheter du pain ');
    await app.page.getByLabel('New task title').press('Enter');
    const req = await waitForRequest('POST', `/api/columns/${file.w.column(PERSO, 'gtd_inbox').id}/cards`);
    expect(req.json).toEqual({ title: 'Acheter du pain' });
    await app.page.getByRole('button', { name: 'Acheter du pain', exact: true }).waitFor();
    await app.close();
  });

  it('puts the text back and reloads after a membership refusal', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    await control.addFault(base, { method: 'POST', path: '/api/columns/*/cards', status: 403, body: '{"error":"membership_required"}' });
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await app.page.getByLabel('New task title').fill('Refusée');
    await clearRequests();
    await app.page.getByLabel('New task title').press('Enter');
    await app.page.getByText('This feature is reserved for Marrowvale members.').waitFor();
    await app.page.waitForFunction(() => (document.querySelector('[aria-label="New task title"]') as HTMLInputElement)?.value === 'Refusée');
    await waitForRequest('GET', `/api/projects/${file.w.project(PERSO).id}`);
    await app.close();
  });
});

describe('writes whose outcome is unknown, failures and busy controls', () => {
  const fieldValue = (app: { page: import('playwright-core').Page }) =>
    app.page.evaluate(() => (document.querySelector('[aria-label="New task title"]') as HTMLInputElement | null)?.value ?? null);

  it('a quick add that timed out but was made: the column is reloaded, the card shows and the row closes', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    // The server makes the card after the call function has given up on it, before the column's reload answers.
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, delayMs: 5300 });
    await control.addFault(base, { method: 'GET', path: `/api/columns/${inbox}/cards`, delayMs: 1500 });
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await app.page.getByLabel('New task title').fill('Arroser les plantes');
    await clearRequests();
    await app.page.getByLabel('New task title').press('Enter');
    // Busy while the write waits; the text stays.
    await app.page.getByTestId('quick-add-busy').waitFor();
    expect(await fieldValue(app)).toBe('Arroser les plantes');
    await app.page.getByRole('button', { name: 'Arroser les plantes', exact: true }).waitFor({ timeout: 12000 });
    await app.page.getByTestId('quick-add').waitFor({ state: 'detached' });
    expect((await writes()).map((r) => r.method + ' ' + r.pathname)).toEqual([`POST /api/columns/${inbox}/cards`]);
    expect(await requests({ method: 'GET', path: `/api/columns/${inbox}/cards` })).toHaveLength(1);
    await app.close();
  });

  it.each([
    { name: 'a write that timed out and was not made', fault: { delayMs: 5300, status: 500 } },
    { name: 'an HTML page answered with status 200', fault: { html: true } },
    { name: 'a server failure', fault: { status: 500, times: 4 } },
  ])('quick add keeps the typed title after $name', async ({ fault }) => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, ...fault });
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await app.page.getByLabel('New task title').fill('Sortir les poubelles');
    await app.page.getByLabel('New task title').press('Enter');
    await waitForRequest('POST', `/api/columns/${inbox}/cards`);
    await app.page.getByTestId('quick-add-busy').waitFor({ state: 'detached', timeout: 15000 });
    expect(await fieldValue(app)).toBe('Sortir les poubelles');
    expect(await app.page.getByRole('button', { name: 'Sortir les poubelles', exact: true }).count()).toBe(0);
    await app.close();
  });

  it('the rename button shows that it is busy until the rename ends', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const next = file.w.column(PERSO, 'gtd_next').id;
    await control.addFault(base, { method: 'PATCH', path: `/api/columns/${next}`, delayMs: 1500 });
    await longPress(app.page, `[data-testid="tab-${next}"]`);
    await app.page.getByLabel('Column name').fill('Ensuite');
    await app.page.getByLabel('Column name').press('Enter');
    await app.page.getByTestId('rename-busy').waitFor();
    await app.page.getByTestId('rename-dialog').waitFor({ state: 'detached' });
    await app.page.getByRole('tab', { name: /ENSUITE/ }).waitFor();
    await app.close();
  });

  it('quick add after a tab press goes to the page pressed, on a slow machine', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const cdp = await app.context.newCDPSession(app.page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 8 });
    const waiting = file.w.column(PERSO, 'gtd_waiting').id;
    await app.page.click(`[data-testid="tab-${waiting}"]`);
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await app.page.getByLabel('New task title').fill('Relancer le notaire');
    await app.page.getByLabel('New task title').press('Enter');
    const posted = await waitForRequest('POST', '/api/columns/*/cards');
    expect(posted.pathname).toBe(`/api/columns/${waiting}/cards`);
    await app.close();
  });
});

describe('pull-to-refresh', () => {
  it('five quick wheel notches at the top refresh once and leave no spinner', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const proj = `/api/projects/${file.w.project(PERSO).id}`;
    await control.addFault(base, { method: 'GET', path: proj, delayMs: 600 });
    await clearRequests();
    await app.page.evaluate((id) => {
      const target = document.querySelector(`[data-testid="pull-${id}"] [data-testid^="tile-"]`)!;
      for (let i = 0; i < 5; i++) target.dispatchEvent(new WheelEvent('wheel', { deltaY: -40, bubbles: true, cancelable: true }));
    }, inbox);
    await waitForRequest('GET', proj);
    await app.page.getByTestId(`pull-${inbox}-spinner`).waitFor({ state: 'detached', timeout: 5000 });
    expect(await requests({ method: 'GET', path: proj })).toHaveLength(1);
    await app.close();
  });

  it('a mostly sideways mouse drag does not refresh; a downward one does', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const proj = `/api/projects/${file.w.project(PERSO).id}`;
    const box = (await app.page.getByTestId('pull-' + inbox).boundingBox())!;
    const drag = async (dx: number, dy: number) => {
      const x = box.x + box.width / 2 - dx / 2;
      await app.page.mouse.move(x, box.y + 40);
      await app.page.mouse.down();
      for (let i = 1; i <= 10; i++) await app.page.mouse.move(x + (dx * i) / 10, box.y + 40 + (dy * i) / 10);
      await app.page.mouse.up();
    };
    await clearRequests();
    await drag(300, 120);
    await drag(0, 120);
    await waitForRequest('GET', proj);
    await app.page.waitForTimeout(300);
    expect(await requests({ method: 'GET', path: proj })).toHaveLength(1);
    await app.close();
  });
});

describe('keyboard and mouse', () => {
  it('Enter renames, Escape closes the rename dialog and cancels quick add', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = app;
    const next = file.w.column(PERSO, 'gtd_next').id;
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByLabel('Column name').press('Escape');
    await page.getByTestId('rename-dialog').waitFor({ state: 'detached' });
    // Escape also when the focus has left the field, once the dialog is shown.
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByRole('dialog', { name: 'Rename column' }).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Escape');
    await page.getByTestId('rename-dialog').waitFor({ state: 'detached' });
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByLabel('Column name').fill('Prochaines');
    await page.getByLabel('Column name').press('Enter');
    expect((await waitForRequest('PATCH', `/api/columns/${next}`)).json).toEqual({ name: 'Prochaines' });
    await page.getByRole('tab', { name: /PROCHAINES/ }).waitFor();
    await clearRequests();
    await page.getByRole('button', { name: 'Add a task' }).click();
    await page.getByLabel('New task title').fill('Rien');
    await page.getByLabel('New task title').press('Escape');
    await page.getByTestId('quick-add').waitFor({ state: 'detached' });
    expect((await writes()).filter((r) => r.method === 'POST')).toEqual([]);
    await app.close();
  });

  it('the filter sheet keeps Tab inside and closes on Escape; the focus ring shows for the keyboard only', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = app;
    // A mouse click shows no ring.
    await page.getByRole('button', { name: 'Filter' }).click();
    const sheet = page.getByTestId('filter-sheet');
    // A named dialog from its opening on.
    await page.getByRole('dialog', { name: 'Filter cards' }).waitFor();
    const focusIn = () =>
      page.evaluate(() => {
        const a = document.activeElement as HTMLElement | null;
        const dialog = document.querySelector('[data-testid="filter-sheet"]');
        return { inside: !!a && !!dialog && dialog.contains(a), outline: a ? getComputedStyle(a).outlineStyle : 'none', label: a?.getAttribute('aria-label') ?? null };
      });
    for (let i = 0; i < 14; i++) {
      await page.keyboard.press('Tab');
      const f = await focusIn();
      expect(f.inside).toBe(true);
      expect(f.outline).not.toBe('none');
    }
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Search' }).hover();
    expect(await page.getByRole('button', { name: 'Search' }).getAttribute('data-tooltip')).toBe('Search');
    await page.mouse.click(5, 5);
    await page.getByRole('tab').first().click();
    expect(await page.evaluate(() => getComputedStyle(document.activeElement as HTMLElement).outlineStyle)).toBe('none');
    expect(await page.evaluate(() => getComputedStyle(document.querySelector('[role="tab"]')!).cursor)).toBe('pointer');
    await app.close();
  });
});

describe('pending card and reloads', () => {
  it('opens the pending card 300 ms after the columns load, and keeps an unknown one pending', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const trash = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(PERSO, 'gtd_trash').id}/cards`);
    // A card of no held column stays pending; the next load that holds it opens it.
    const other = await asAlice(file.w, 'POST', `/api/columns/${file.w.column(SITE, 'gtd_inbox').id}/cards`, { title: 'Ailleurs' });
    await projectStore(app.page, 'setPendingCard', other.id);
    await app.page.waitForTimeout(600);
    expect(await app.page.getByTestId('card-detail').count()).toBe(0);
    await projectStore(app.page, 'setPendingCard', trash[0].id);
    const t0 = Date.now();
    await app.page.getByTestId('card-title').waitFor();
    expect(Date.now() - t0).toBeGreaterThanOrEqual(250);
    expect(await app.page.getByTestId('card-title').innerText()).toBe('Ancienne liste de courses');
    // A card of the archive offers Delete forever and no Archive or Mark done.
    await app.page.getByTestId('card-delete-forever').waitFor();
    expect(await app.page.getByRole('button', { name: 'Mark done', exact: true }).count()).toBe(0);
    expect(await app.page.getByRole('button', { name: 'Archive', exact: true }).count()).toBe(0);
    app.page.once('dialog', (d) => void d.accept());
    await app.page.getByTestId('card-delete-forever').click();
    await waitForRequest('DELETE', `/api/cards/${trash[0].id}`);
    await app.page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    await app.close();
  });

  it('reloads on the reload counter and on a mouse pull at the top of a page', async () => {
    const app = await openBoard(file.b.browser, file.w, PERSO);
    const proj = `/api/projects/${file.w.project(PERSO).id}`;
    await clearRequests();
    await projectStore(app.page, 'triggerRefresh');
    await waitForRequest('GET', proj);
    await clearRequests();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const box = (await app.page.getByTestId('pull-' + inbox).boundingBox())!;
    await app.page.mouse.move(box.x + box.width / 2, box.y + 40);
    await app.page.mouse.down();
    for (let i = 1; i <= 10; i++) await app.page.mouse.move(box.x + box.width / 2, box.y + 40 + i * 12);
    await app.page.getByTestId('pull-' + inbox + '-spinner').waitFor();
    await app.page.mouse.up();
    await waitForRequest('GET', proj);
    await clearRequests();
    // A wheel over-scroll upwards at the top does the same.
    await app.page.mouse.move(box.x + box.width / 2, box.y + 60);
    for (let i = 0; i < 6; i++) await app.page.mouse.wheel(0, -40);
    await waitForRequest('GET', proj);
    await app.close();
  });
});

describe('overlapping loads', () => {
  it("drops a slow answer for the previous project after the next project's load", async () => {
    // The stored current project is the personal one; the preference names the team project.
    await asAlice(file.w, 'PATCH', '/api/users/me/prefs', { preferredProjectId: file.w.project(SITE).id });
    const persoId = file.w.project(PERSO).id;
    await control.addFault(base, { method: 'GET', path: `/api/projects/${persoId}/labels`, delayMs: 2500, times: 5 });
    const app = await openBoard(file.b.browser, file.w, PERSO);
    // The team project's pages are shown; the personal project's slow answers then arrive.
    await app.page.getByRole('button', { name: 'Choisir un hébergeur', exact: true }).waitFor();
    await app.page.waitForTimeout(3200);
    const ids = await tabIds(app.page);
    expect(ids).toContain(file.w.column(SITE, 'gtd_inbox').id);
    expect(ids).not.toContain(file.w.column(PERSO, 'gtd_inbox').id);
    expect(await app.page.getByText('Appeler le plombier').count()).toBe(0);
    // A quick add goes to the team project's column.
    await app.page.getByRole('button', { name: 'Add a task' }).click();
    await app.page.getByLabel('New task title').fill('Pour le site');
    await app.page.getByLabel('New task title').press('Enter');
    const posted = await waitForRequest('POST', '/api/columns/*/cards');
    expect(posted.pathname).toBe(`/api/columns/${file.w.column(SITE, 'gtd_inbox').id}/cards`);
    await app.close();
  });
});
