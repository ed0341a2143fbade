// The calendar, search, archives, card links and share capture against the stand-in.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, openApp, waitForPath } from './support/browser';
import { asAlice, base, boardFile, clearRequests, projectRecord, projectStore, requests, waitForRequest, writes } from './board-helpers';
import { until, watchReports, type Reports } from './write-reports';

const file = boardFile();
const SHOTS = process.env.CARDS_SHOTS_DIR;

const PERSO = 'Personnel';
const SITE = 'Site web';

const key = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const noon = (y: number, m: number, d: number) => new Date(y, m, d, 12).getTime();

async function addCard(project: string, type: string, title: string, due?: number | null, description?: string) {
  const card = await asAlice(file.w, 'POST', `/api/columns/${file.w.column(project, type).id}/cards`, { title, description });
  if (due !== undefined) await asAlice(file.w, 'PATCH', `/api/cards/${card.id}`, { due_date: due });
  return card as { id: string; title: string };
}

async function open(
  path: string,
  project = PERSO,
  extra: { initScript?: string; signedIn?: boolean; launchUrls?: string[] } = {},
) {
  file.app = await openApp(file.b.browser, {
    signedIn: extra.signedIn === false ? undefined : file.w.session,
    path,
    shell: extra.launchUrls ? { launchUrls: extra.launchUrls } : true,
    storage: { 'orvel-project': projectRecord(file.w.project(project)) },
    initScript: extra.initScript,
  });
  return file.app.page;
}

async function shot(page: Page, name: string) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

function answerDialogs(page: Page, accept: boolean): string[] {
  const seen: string[] = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    void (accept ? d.accept() : d.dismiss());
  });
  return seen;
}

const sheetOpen = (page: Page) => page.waitForSelector('[data-testid="card-detail"] [data-testid="card-title"]');

describe('calendar', () => {
  it('loads every column of the current project, shows three chips and "+N", and opens a card from the day dialog', async () => {
    const now = new Date();
    const y = now.getFullYear();
    const m = now.getMonth();
    const day = 15;
    for (let i = 1; i <= 5; i++) await addCard(PERSO, 'gtd_inbox', `Jour chargé ${i}`, noon(y, m, day));
    await clearRequests();
    const page = await open('/calendar');
    const cell = page.getByTestId('day-' + key(new Date(y, m, day)));
    await cell.getByRole('button', { name: 'Show 2 more cards' }).waitFor();
    expect(await cell.locator('[data-testid^="chip"]').count()).toBe(3);
    const project = file.w.project(PERSO);
    const loaded = await requests({ method: 'GET' });
    expect(loaded.filter((r) => r.pathname === `/api/projects/${project.id}`).length).toBeGreaterThanOrEqual(1);
    for (const col of project.columns) expect(loaded.some((r) => r.pathname === `/api/columns/${col.id}/cards`)).toBe(true);
    await shot(page, 'calendar-grid');

    await cell.getByRole('button', { name: 'Show 2 more cards' }).click();
    const dialog = page.getByTestId('overflow-dialog');
    await dialog.waitFor();
    for (let i = 1; i <= 5; i++) await dialog.getByRole('button', { name: `Jour chargé ${i}`, exact: true }).waitFor();
    await shot(page, 'calendar-overflow');
    await dialog.getByRole('button', { name: 'Jour chargé 5', exact: true }).click();
    await sheetOpen(page);
    expect(await page.getByTestId('card-title').innerText()).toBe('Jour chargé 5');
    // The dialog is gone by then (it may still be fading out when the sheet's title draws).
    await page.getByTestId('overflow-dialog').waitFor({ state: 'detached', timeout: 5000 });

    // Clearing the due date takes the card off the grid at once, without a reload.
    await page.waitForFunction(() => !document.querySelector('[data-testid="card-detail"] [role="progressbar"]'));
    await clearRequests();
    await page.getByTestId('due-badge').click();
    await page.getByTestId('due-sheet').getByText('Clear', { exact: true }).click();
    const patch = await waitForRequest('PATCH', '/api/cards/*');
    expect(patch.json).toEqual({ due_date: null });
    await page.getByTestId('card-close').click();
    await cell.getByRole('button', { name: 'Show 1 more cards' }).waitFor();
    expect((await requests({ method: 'GET', path: '/api/columns/*' })).length).toBe(0);
  });

  it('draws every card of an overdue day overdue, the done column included, and lists the month by day', async () => {
    const now = new Date();
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12);
    await addCard(PERSO, 'gtd_done', 'Fait hier', yesterday.getTime());
    const page = await open('/calendar');
    await page.getByTestId('month-grid').waitFor();
    if (yesterday.getMonth() !== now.getMonth()) await page.getByRole('button', { name: 'Previous month' }).click();
    const cell = page.getByTestId('day-' + key(yesterday));
    await cell.getByRole('button', { name: 'Fait hier' }).waitFor();
    expect(await cell.getByTestId('chip-overdue').count()).toBeGreaterThanOrEqual(1);
    expect(await cell.getByTestId('chip').count()).toBe(0);
    const today = page.getByTestId('day-' + key(now));
    expect(await today.getByTestId('chip-overdue').count()).toBe(0);

    await page.getByTestId('view-list').click();
    const group = page.getByTestId('group-' + key(yesterday));
    await group.waitFor();
    const title = await group.locator('div[dir="auto"]').first().innerText();
    expect(title).toMatch(/^[A-ZÀ-Ý][a-zéû]+ \d+ [A-ZÀ-Ý][a-zéû]+$/);
    await shot(page, 'calendar-list');
  });

  it('moves between months, offers the way back, and shows the empty month in the list', async () => {
    const page = await open('/calendar');
    await page.getByTestId('month-grid').waitFor();
    const first = await page.getByTestId('month-title').innerText();
    expect(await page.getByRole('button', { name: 'Back to current month' }).count()).toBe(0);
    for (let i = 0; i < 14; i++) await page.getByRole('button', { name: 'Previous month' }).click();
    const now = new Date();
    const back = new Date(now.getFullYear(), now.getMonth() - 14, 1);
    expect(await page.getByTestId('month-title').innerText()).toContain(String(back.getFullYear()));
    await page.getByTestId('view-list').click();
    await page.getByText('No cards this month.').waitFor();
    await page.getByRole('button', { name: 'Back to current month' }).click();
    expect(await page.getByTestId('month-title').innerText()).toBe(first);
  });

  it('drops the answer of a load for a project that is no longer current', async () => {
    const now = new Date();
    await addCard(SITE, 'gtd_inbox', 'Carte du site', noon(now.getFullYear(), now.getMonth(), 12));
    const perso = file.w.project(PERSO);
    // The first project's columns answer late, after the switch.
    await control.addFault(base, { method: 'GET', path: `/api/columns/${perso.columns[0].id}/cards`, delayMs: 2500 });
    const page = await open('/calendar');
    await waitForRequest('GET', `/api/projects/${perso.id}`);
    const site = file.w.project(SITE);
    await projectStore(page, 'setCurrentProject', site.id, site.name, site.owner_type, site.owner_id);
    await page.getByRole('button', { name: 'Carte du site' }).waitFor();
    await waitForRequest('GET', `/api/columns/${perso.columns[0].id}/cards`);
    await page.waitForTimeout(3000);
    expect(await page.getByRole('button', { name: 'Appeler le plombier' }).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Carte du site' }).count()).toBe(1);
  });
});

describe('search', () => {
  it('loads every card once per visit, matches trimmed text, and keeps the history', async () => {
    await clearRequests();
    const page = await open('/search');
    const field = page.getByTestId('search-field');
    await field.waitFor();
    const all = file.w.state.projects.filter((p) => ['Personnel', 'Site web', 'Fête de quartier'].includes(p.name));
    // The screen is drawn before its load starts; the project chips come with the loaded cards.
    for (const p of all) await page.getByTestId('project-chip-' + p.id).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-testid="search-screen"] [role="progressbar"]'));
    await page.getByText('Type to search.').waitFor();
    const firstLoad = (await requests({ method: 'GET', path: '/api/columns/*' })).length;
    expect(firstLoad).toBeGreaterThanOrEqual(all.reduce((n, p) => n + p.columns.length, 0));
    await field.fill('  PLOMB  ');
    await page.getByRole('button', { name: 'Appeler le plombier in Personnel' }).waitFor();
    await field.press('Enter');
    await field.fill('maquette');
    await page.getByRole('button', { name: "Maquette de la page d'accueil in Site web" }).waitFor();
    await field.press('Enter');
    await field.fill('   ');
    await page.getByTestId('search-history').waitFor();
    expect(await page.getByTestId('search-history').innerText()).toMatch(/maquette[\s\S]*PLOMB/);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('orvel_search_history')))!)).toEqual(['maquette', 'PLOMB']);
    // Typing sends nothing.
    expect((await requests({ method: 'GET', path: '/api/columns/*' })).length).toBe(firstLoad);
    await shot(page, 'search-history');
  });

  it('hands the sheet the project each card came from, even when two projects share a name', async () => {
    // A second project also named "Personnel", with labels of its own.
    const twin = await asAlice(file.w, 'POST', '/api/projects', { name: PERSO });
    const inbox = twin.columns.find((c: any) => c.type === 'gtd_inbox');
    await asAlice(file.w, 'POST', `/api/projects/${twin.id}/labels`, { name: 'Jumeau', color: '#0891b2' });
    const card = await asAlice(file.w, 'POST', `/api/columns/${inbox.id}/cards`, { title: 'Carte du jumeau' });
    const page = await open('/search');
    await page.waitForFunction(() => !document.querySelector('[data-testid="search-screen"] [role="progressbar"]'));
    await page.getByTestId('search-field').fill('jumeau');
    await clearRequests();
    await page.getByRole('button', { name: 'Carte du jumeau in Personnel' }).click();
    await sheetOpen(page);
    await waitForRequest('GET', `/api/projects/${twin.id}/labels`);
    const asked = await requests({ method: 'GET', path: '/api/projects/*' });
    expect(asked.map((r) => r.pathname).filter((p) => !p.includes(twin.id))).toEqual([]);
    expect(asked.some((r) => r.pathname === `/api/projects/${twin.id}`)).toBe(true);
    expect(card.id).toBeTruthy();
    // Project chips select by name: either chip selects both projects' cards.
    await page.getByTestId('card-close').click();
    await page.getByTestId('search-field').fill('');
    await page.getByTestId('project-chip-' + twin.id).click();
    await page.getByRole('button', { name: 'Carte du jumeau in Personnel' }).waitFor();
    await page.getByRole('button', { name: 'Appeler le plombier in Personnel' }).waitFor();
    await shot(page, 'search-results');
  });

  it('reads a stored history that holds other things than text without failing', async () => {
    const page = await open('/tasks');
    await page.evaluate(() => localStorage.setItem('orvel_search_history', JSON.stringify(['ok', 42, { a: 1 }, null, 'fine'])));
    await page.goto(page.url().replace(/\/tasks.*$/, '/search'));
    await page.getByTestId('search-history').waitFor();
    expect(await page.getByTestId('search-history').innerText()).toMatch(/ok[\s\S]*fine/);
  });
});

describe('archives', () => {
  it('lists the archive, restores into the first inbox and raises the board reload, and deletes after confirming', async () => {
    // The board is read again after a reload, where an announcement would put the page behind it out of reach.
    await control.setAnnouncements(base, []);
    const project = file.w.project(PERSO);
    const trash = file.w.column(PERSO, 'gtd_trash');
    const inbox = file.w.column(PERSO, 'gtd_inbox');
    const extra = await addCard(PERSO, 'gtd_inbox', 'À effacer');
    await asAlice(file.w, 'PATCH', `/api/cards/${extra.id}`, { column_id: trash.id });
    await clearRequests();
    const page = await open('/archives');
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor();
    expect(await page.getByTestId('archives-screen').innerText()).toMatch(/Archived \d\d\/\d\d\/\d{4}/);
    await shot(page, 'archives');
    const dialogs = answerDialogs(page, false);
    await page.getByRole('button', { name: 'Delete permanently À effacer' }).click();
    await page.waitForTimeout(300);
    expect(dialogs.length).toBe(1);
    expect(dialogs[0]).toContain('"À effacer"');
    expect((await writes()).length).toBe(0);

    await clearRequests();
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).click();
    const patch = await waitForRequest('PATCH', '/api/cards/*');
    expect(patch.json).toEqual({ column_id: inbox.id });
    const log = await requests();
    const projectRead = log.findIndex((r) => r.method === 'GET' && r.pathname === `/api/projects/${project.id}`);
    expect(projectRead).toBeGreaterThanOrEqual(0);
    expect(projectRead).toBeLessThan(log.findIndex((r) => r.method === 'PATCH'));
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor({ state: 'detached' });
    const inInbox = await asAlice(file.w, 'GET', `/api/columns/${inbox.id}/cards`);
    expect(inInbox.some((c: any) => c.title === 'Ancienne liste de courses')).toBe(true);

    // Back on the board, the restored card is in the inbox.
    await page.getByRole('button', { name: 'Back' }).click();
    await page.goto(page.url().replace(/\/archives.*$/, '/tasks'));
    await page.getByRole('button', { name: 'Ancienne liste de courses', exact: true }).waitFor();
  });

  it('shows no buttons in a read-only project', async () => {
    const page = await open('/archives', 'Fête de quartier');
    await page.getByText('No archived cards.').waitFor();
    await page.getByTestId('read-only-banner').waitFor();
    expect(await page.getByRole('button', { name: /^Restore / }).count()).toBe(0);
  });

  it('adds no notice to a membership refusal, whose toast the call function shows; other failures get one', async () => {
    const page = await open('/archives');
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor();
    const seen = answerDialogs(page, true);
    await control.addFault(base, { method: 'PATCH', path: '/api/cards/*', status: 403, body: '{"error":"shared_project_requires_membership"}' });
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).click();
    await page.getByText('This shared project is read-only', { exact: false }).waitFor();
    await page.waitForTimeout(300);
    expect(seen).toEqual([]);
    await control.addFault(base, { method: 'DELETE', path: '/api/cards/*', status: 400, body: 'Refusé', times: 4 });
    await page.getByRole('button', { name: 'Delete permanently Ancienne liste de courses' }).click();
    for (let i = 0; i < 100 && seen.length < 2; i++) await page.waitForTimeout(200);
    expect(seen[1]).toBe('An error occurred.\n\nRefusé');
    expect(await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).count()).toBe(1);
  });
});

describe('card links', () => {
  it('makes the card of another project current and opens it on the board', async () => {
    const site = file.w.project(SITE);
    const cards = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(SITE, 'gtd_urgent').id}/cards`);
    const menu = cards.find((c: any) => c.title === 'Menu cassé sur mobile');
    const page = await open('/card/' + menu.id);
    await sheetOpen(page);
    expect(await page.getByTestId('card-title').innerText()).toBe('Menu cassé sur mobile');
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('orvel-project')))!);
    expect(stored.state.currentProjectId).toBe(site.id);
  });

  it('ends on the board with nothing opened when the card is gone', async () => {
    const page = await open('/card/nope-123');
    await page.getByTestId('tasks-screen').waitFor();
    await page.waitForTimeout(800);
    expect(await page.getByTestId('card-title').count()).toBe(0);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('orvel-project')))!);
    expect(stored.state.currentProjectId).toBe(file.w.project(PERSO).id);
  });

  it('remembers the card across the sign-in when signed out', async () => {
    const cards = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(SITE, 'gtd_urgent').id}/cards`);
    const menu = cards.find((c: any) => c.title === 'Menu cassé sur mobile');
    const page = await open('/card/' + menu.id, PERSO, { signedIn: false });
    await page.waitForURL(/\/login/);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('orvel-project')))!);
    expect(stored.state.deepLinkCardId).toBe(menu.id);
    // Signing in through the start route: the card link opens it.
    await page.evaluate((auth) => localStorage.setItem('orvel-auth', auth), JSON.stringify({ state: file.w.session, version: 0 }));
    await page.goto(page.url().replace(/\/login.*$/, '/'));
    await sheetOpen(page);
    expect(await page.getByTestId('card-title').innerText()).toBe('Menu cassé sur mobile');
  });

  it('opens the card of an orvel://card link that the shell hands over, each time one comes', async () => {
    const cards = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(SITE, 'gtd_urgent').id}/cards`);
    const menu = cards.find((c: any) => c.title === 'Menu cassé sur mobile');
    const page = await open('/calendar');
    await waitForPath(page, '/calendar');
    await file.app!.emitDeepLink([`orvel://card/${menu.id}`]);
    await sheetOpen(page);
    expect(await page.getByTestId('card-title').innerText()).toBe('Menu cassé sur mobile');
    await page.getByTestId('card-close').click();
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    await file.app!.emitDeepLink([`orvel://card/${menu.id}`]);
    await sheetOpen(page);
    expect(await page.locator('[data-testid="card-detail"]').count()).toBe(1);
  });

  it('keeps an orvel://card link handed over while signed out for the sign-in', async () => {
    const page = await open('/login', PERSO, { signedIn: false });
    await page.waitForURL(/\/login/);
    await file.app!.emitDeepLink(['orvel://card/c-later']);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('orvel-project') ?? '{}').state?.deepLinkCardId === 'c-later');
    expect(new URL(page.url()).pathname).toBe('/login');
  });

  it('opens the card of the launch URL once: a reload of the window does not open it again', async () => {
    const cards = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(SITE, 'gtd_urgent').id}/cards`);
    const menu = cards.find((c: any) => c.title === 'Menu cassé sur mobile');
    const page = await open('/', PERSO, { launchUrls: [`orvel://card/${menu.id}`] });
    await sheetOpen(page);
    expect(await page.getByTestId('card-title').innerText()).toBe('Menu cassé sur mobile');
    await page.reload();
    await page.getByTestId('tasks-screen').waitFor();
    await page.waitForTimeout(1000);
    expect(await page.getByTestId('card-title').count()).toBe(0);
  });
});

describe('share capture', () => {
  // A toast lasts 3 s: the page records each one, so a busy test process that looks late still finds it.
  const toastSeen = (reports: Reports, text: string) => until(`the toast "${text}"`, async () => (await reports.toasts()).includes(text));
  const inject = (content: unknown) => `window.__ORVEL_SHARED_CONTENT__ = ${JSON.stringify(content)};`;
  const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGNYwMAARAwQCgAUDgKB1JS+sAAAAABJRU5ErkJggg==';

  it('creates a card from shared text, an address and files; a file that fails is reported, not hidden', async () => {
    const content = {
      text: 'A read for later',
      webUrl: 'https://example.org/article',
      files: [
        { path: PNG, fileName: 'shot.png', mimeType: 'image/png' },
        { path: 'http://127.0.0.1:1/unreachable', fileName: 'lost.txt', mimeType: 'text/plain' },
        { path: 'data:text/plain,hello', mimeType: 'text/plain' },
      ],
    };
    await clearRequests();
    const page = await open('/tasks', PERSO, { initScript: inject(content) });
    const reports = await watchReports(page);
    await page.getByTestId('share-capture').waitFor();
    expect(await page.getByTestId('share-title').inputValue()).toBe('A read for later');
    expect(await page.getByTestId('share-description').inputValue()).toBe('https://example.org/article');
    expect(await page.getByTestId('share-file').count()).toBe(3);
    await page.getByTestId('share-project-' + file.w.project(PERSO).id).waitFor();
    await shot(page, 'share-capture');
    await page.getByTestId('share-submit').click();
    await toastSeen(reports, 'Card created, but one of the files could not be attached');
    const posted = await requests({ method: 'POST', path: '/api/cards/quick-capture' });
    expect(posted.map((r) => r.json)).toEqual([{ project_id: file.w.project(PERSO).id, title: 'A read for later', description: 'https://example.org/article' }]);
    // The notice can come as soon as one file fails, while the other upload is still on its way.
    const deadline = Date.now() + 15000;
    let uploads = await requests({ method: 'POST', path: '/api/cards/*/attachments' });
    while (uploads.length < 2 && Date.now() < deadline) {
      await page.waitForTimeout(100);
      uploads = await requests({ method: 'POST', path: '/api/cards/*/attachments' });
    }
    expect(uploads.length).toBe(2);
    await page.getByTestId('tasks-screen').waitFor();
    expect(await page.getByText('Card created', { exact: true }).count()).toBe(0);
    const inbox = await asAlice(file.w, 'GET', `/api/columns/${file.w.column(PERSO, 'gtd_inbox').id}/cards`);
    const made = inbox.find((c: any) => c.title === 'A read for later');
    const detail = await asAlice(file.w, 'GET', `/api/cards/${made.id}`);
    expect(detail.attachments.map((a: any) => a.filename)).toEqual(['shot.png', 'fichier']);
  });

  it('selects the first writable project when the current one is read-only or missing, and adds to an existing card', async () => {
    const fete = file.w.project('Fête de quartier');
    const content = { text: 'https://example.org/x', webUrl: 'https://example.org/x' };
    file.app = await openApp(file.b.browser, {
      signedIn: file.w.session,
      path: '/tasks',
      shell: true,
      storage: { 'orvel-project': projectRecord({ ...fete, id: 'missing-project' }) },
      initScript: inject(content),
    });
    const page = file.app.page;
    const reports = await watchReports(page);
    await page.getByTestId('share-capture').waitFor();
    expect(await page.getByTestId('share-title').inputValue()).toBe('');
    const firstWritable = (await asAlice(file.w, 'GET', '/api/projects')).find((p: any) => p.read_only !== true);
    await page.waitForSelector(`[data-testid="share-project-${firstWritable.id}"][aria-checked="true"]`);
    expect(await page.getByTestId('share-project-' + fete.id).getAttribute('aria-disabled')).toBe('true');

    await page.getByTestId('share-mode').click();
    await clearRequests();
    await page.getByTestId('share-search').fill('plom');
    const hitRow = page.locator('[data-testid^="share-hit-"]', { hasText: 'Appeler le plombier' });
    expect(firstWritable.name).toBe(PERSO);
    const asked = async () => (await requests({ method: 'GET', path: '/api/cards/search' })).some((r) => r.path.includes('q=plom'));
    await until('the search for "plom"', asked);
    // Only the card that matches stays listed.
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="share-hit-"]').length === 1);
    await hitRow.click();
    await page.getByTestId('share-chosen').waitFor();
    await page.getByTestId('share-title').fill('');
    await page.getByTestId('share-description').fill('');
    await page.getByTestId('share-submit').click();
    const comment = await waitForRequest('POST', '/api/cards/*/comments');
    expect(comment.json).toEqual({ content: 'Shared file(s)' });
    await toastSeen(reports, 'Added to the card');
  });

  it('shows only the answer to the latest query', async () => {
    await control.addFault(base, { method: 'GET', path: '/api/cards/search', delayMs: 1500, times: 1 });
    const page = await open('/share-capture');
    await page.getByTestId('share-project-' + file.w.project(PERSO).id).waitFor();
    await page.getByTestId('share-mode').click();
    // The empty query goes out first and answers late; the later query answers at once.
    await waitForRequest('GET', '/api/cards/search');
    await page.getByTestId('share-search').fill('garage');
    await page.locator('[data-testid^="share-hit-"]', { hasText: 'Réorganiser le garage' }).waitFor();
    await page.waitForTimeout(1800);
    const hits = await page.locator('[data-testid^="share-hit-"]').allInnerTexts();
    expect(hits.length).toBe(1);
    expect(hits[0]).toContain('Réorganiser le garage');
  });

  it('reports a creation without a card as a failure', async () => {
    await control.addFault(base, { method: 'POST', path: '/api/cards/quick-capture', status: 204 });
    const page = await open('/share-capture');
    const reports = await watchReports(page);
    await page.getByTestId('share-project-' + file.w.project(PERSO).id).waitFor();
    await page.getByTestId('share-title').fill('Rien');
    await page.getByTestId('share-submit').click();
    await toastSeen(reports, 'Failed to create card');
    expect(file.app!.errors.filter((e) => /Cannot read properties of null/.test(e))).toEqual([]);
    await page.getByTestId('share-capture').waitFor();
  });
});
