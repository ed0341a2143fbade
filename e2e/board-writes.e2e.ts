// The board's and the archives' writes on a bad network: one action makes one record, a write the
// server applied is never reported as failed, the typed text stays while a write may not have been
// saved, and a second press while the first runs sends nothing.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { openApp } from './support/browser';
import { asAlice, base, boardFile, clearRequests, longPress, openBoard, projectRecord, requests } from './board-helpers';
import { ENGINE_TEXT, MAYBE_NOT_SAVED, until, watchReports, type Reports } from './write-reports';

const file = boardFile();

const PERSO = 'Personnel';
type Fault = Omit<control.FaultSpec, 'path' | 'method'>;

/** Faults after which the server has applied the write. */
const APPLIED: Array<{ name: string; fault: Fault }> = [
  { name: 'a 502 after the server acted', fault: { status: 502, after: true } },
  { name: 'an HTML page with status 200 after the server acted', fault: { html: true, after: true } },
  { name: 'a connection dropped after the server acted', fault: { drop: 'close', after: true } },
  { name: 'an answer held back 6 s after the server acted', fault: { delayMs: 6000, after: true } },
];

const field = (page: Page) => page.getByLabel('New task title');
const fieldValue = (page: Page) =>
  page.evaluate(() => (document.querySelector('[aria-label="New task title"]') as HTMLInputElement | null)?.value ?? null);
const cardsTitled = async (columnId: string, title: string) =>
  (await asAlice<Array<{ title: string }>>(file.w, 'GET', `/api/columns/${columnId}/cards`)).filter((c) => c.title === title).length;
const posts = async (path: string) => (await requests({ method: 'POST', path })).length;

async function openBoardWatched(): Promise<{ page: Page; reports: Reports }> {
  file.app = await openBoard(file.b.browser, file.w, PERSO);
  return { page: file.app.page, reports: await watchReports(file.app.page) };
}

async function typeCard(page: Page, title: string) {
  await page.getByRole('button', { name: 'Add a task' }).click();
  await field(page).fill(title);
}

function noEngineText(reports: Reports, toasts: string[]) {
  expect([...toasts, ...reports.dialogs].filter((t) => ENGINE_TEXT.test(t))).toEqual([]);
}

describe('quick add', () => {
  it.each(APPLIED)('$name: one card, the row closes, nothing reports a failure', async ({ fault }) => {
    const { page, reports } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, ...fault });
    await typeCard(page, 'Réparer le vélo');
    await clearRequests();
    await field(page).press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 30000 });
    await page.getByRole('button', { name: 'Réparer le vélo', exact: true }).waitFor();
    expect(await cardsTitled(inbox, 'Réparer le vélo')).toBe(1);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    expect(await reports.toasts()).toEqual([]);
    expect(reports.dialogs).toEqual([]);
  });

  it('a 500 before the server acted: no card, the text stays with the notice; Add again reads back, then makes one', async () => {
    const { page, reports } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, status: 500 });
    await typeCard(page, 'Changer la roue');
    await clearRequests();
    await field(page).press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    await page.getByTestId('quick-add-busy').waitFor({ state: 'detached' });
    expect(await fieldValue(page)).toBe('Changer la roue');
    expect(await cardsTitled(inbox, 'Changer la roue')).toBe(0);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    const toasts = await reports.toasts();
    expect(toasts).toEqual([MAYBE_NOT_SAVED]);

    await clearRequests();
    await field(page).press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 15000 });
    // The column was read before the second POST.
    const log = await requests({ path: `/api/columns/${inbox}/cards` });
    expect(log[0].method).toBe('GET');
    expect(log.filter((r) => r.method === 'POST')).toHaveLength(1);
    expect(await cardsTitled(inbox, 'Changer la roue')).toBe(1);
    noEngineText(reports, await reports.toasts());
  });

  it('a card the server makes after the page gave up: the notice, then a late read shows it and clears the text', async () => {
    const { page, reports } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, delayMs: 7000 });
    await typeCard(page, 'Appeler la banque');
    await field(page).press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    expect(await fieldValue(page)).toBe('Appeler la banque');
    // No press: the late read at 5 s brings the card and clears the row.
    await page.getByRole('button', { name: 'Appeler la banque', exact: true }).waitFor({ timeout: 25000 });
    await page.getByTestId('quick-add').waitFor({ state: 'detached' });
    expect(await cardsTitled(inbox, 'Appeler la banque')).toBe(1);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
  });

  it('Add pressed again once the late card has landed finds it and sends nothing', async () => {
    const { page, reports } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, delayMs: 6500 });
    await typeCard(page, 'Payer la cantine');
    await field(page).press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    await until('the late card on the server', async () => (await cardsTitled(inbox, 'Payer la cantine')) === 1);
    await field(page).press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 10000 });
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    expect(await cardsTitled(inbox, 'Payer la cantine')).toBe(1);
  });
});

describe('column rename', () => {
  it.each([
    { name: 'a 502 after the server acted, on every attempt', fault: { status: 502, after: true, times: -1 } as Fault },
    { name: 'a connection dropped after the server acted, on every attempt', fault: { drop: 'close', after: true, times: -1 } as Fault },
  ])('$name: the new name, no failure reported', async ({ fault }) => {
    const { page, reports } = await openBoardWatched();
    const next = file.w.column(PERSO, 'gtd_next').id;
    await control.addFault(base, { method: 'PATCH', path: `/api/columns/${next}`, ...fault });
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByLabel('Column name').fill('Ensuite');
    await page.getByLabel('Column name').press('Enter');
    await page.getByTestId('rename-dialog').waitFor({ state: 'detached', timeout: 30000 });
    await page.getByRole('tab', { name: /ENSUITE/ }).waitFor();
    expect(await reports.toasts()).toEqual([]);
    expect(reports.dialogs).toEqual([]);
  });

  it('a 500 on every attempt: the notice, the dialog keeps the typed name', async () => {
    const { page, reports } = await openBoardWatched();
    const next = file.w.column(PERSO, 'gtd_next').id;
    await control.addFault(base, { method: 'PATCH', path: `/api/columns/${next}`, status: 500, times: -1 });
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByLabel('Column name').fill('Plus tard');
    await page.getByLabel('Column name').press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED), 30000);
    expect(await page.getByLabel('Column name').inputValue()).toBe('Plus tard');
    expect(reports.dialogs).toEqual([]);
    noEngineText(reports, await reports.toasts());
  });

  it('typing on while the rename is on its way: the answer shows, the dialog keeps the newer name', async () => {
    const { page, reports } = await openBoardWatched();
    const next = file.w.column(PERSO, 'gtd_next').id;
    await control.addFault(base, { method: 'PATCH', path: `/api/columns/${next}`, delayMs: 4000 });
    await longPress(page, `[data-testid="tab-${next}"]`);
    const name = page.getByLabel('Column name');
    await name.fill('Ensuite');
    await name.press('Enter');
    await page.getByTestId('rename-busy').waitFor();
    await name.press('End');
    await name.pressSequentially(' bis');
    // The typing must land while the rename is still held, or the case is not the one meant.
    expect(await page.getByTestId('rename-busy').count()).toBe(1);
    await page.getByTestId('rename-busy').waitFor({ state: 'detached', timeout: 15000 });
    // The tab behind the open dialog is out of the accessibility tree while the dialog is up.
    await page.getByRole('tab', { name: /ENSUITE/, includeHidden: true }).waitFor();
    expect(await page.getByTestId('rename-dialog').count()).toBe(1);
    expect(await name.inputValue()).toBe('Ensuite bis');
    await name.press('Enter');
    await page.getByTestId('rename-dialog').waitFor({ state: 'detached', timeout: 15000 });
    await page.getByRole('tab', { name: /ENSUITE BIS/ }).waitFor();
    expect((await requests({ method: 'PATCH', path: `/api/columns/${next}` })).length).toBe(2);
    expect(await reports.toasts()).toEqual([]);
  });
});

describe('AI task generation', () => {
  const providerConfig = { ai_base_url: `${base}/ai/v1`, ai_api_key: 'sk-standin-test', ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null };

  it.each([
    { name: 'the card answered 502 after it was made', path: (inbox: string) => `/api/columns/${inbox}/cards`, fault: { status: 502, after: true } as Fault },
    { name: 'an item whose connection dropped after it was made', path: () => '/api/checklists/*/items', fault: { drop: 'close', after: true } as Fault },
  ])('$name: one card with all its parts, no failure reported', async ({ path, fault }) => {
    await asAlice(file.w, 'PUT', '/api/users/me/ai-config', providerConfig);
    await control.scriptAi(base, [{ json: { title: '🚲 Réparer le vélo', description: 'Pneu arrière', checklist_items: ['Démonter', 'Coller'], labels: [] } }]);
    const { page, reports } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: path(inbox), ...fault });
    await typeCard(page, 'réparer vélo');
    await clearRequests();
    await page.getByTestId('ai-draft').click();
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 30000 });
    const cards = (await asAlice<Array<{ id: string; title: string }>>(file.w, 'GET', `/api/columns/${inbox}/cards`)).filter((c) => c.title === '🚲 Réparer le vélo');
    expect(cards).toHaveLength(1);
    const detail = await asAlice(file.w, 'GET', `/api/cards/${cards[0].id}`);
    expect(detail.description).toBe('Pneu arrière');
    expect(detail.checklists.map((c: any) => c.items.map((i: any) => i.text).sort())).toEqual([['Coller', 'Démonter']]);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    expect(await reports.toasts()).toEqual([]);
  });
});

describe('archives', () => {
  async function openArchives(): Promise<{ page: Page; reports: Reports }> {
    file.app = await openApp(file.b.browser, { signedIn: file.w.session, path: '/archives', shell: true, storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) } });
    await file.app.page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor({ timeout: 15000 });
    return { page: file.app.page, reports: await watchReports(file.app.page) };
  }
  const archived = async () => (await asAlice<Array<{ title: string }>>(file.w, 'GET', `/api/columns/${file.w.column(PERSO, 'gtd_trash').id}/cards`)).map((c) => c.title);

  it.each([
    { name: 'a 502 after the server acted, on every attempt', fault: { status: 502, after: true, times: -1 } as Fault },
    { name: 'an HTML page with status 200 after the server acted', fault: { html: true, after: true } as Fault },
  ])('restore, $name: the row goes, the card is in the inbox, no failure reported', async ({ fault }) => {
    const { page, reports } = await openArchives();
    await control.addFault(base, { method: 'PATCH', path: '/api/cards/*', ...fault });
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).click();
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor({ state: 'detached', timeout: 30000 });
    expect(await archived()).not.toContain('Ancienne liste de courses');
    expect(await reports.toasts()).toEqual([]);
    expect(reports.dialogs).toEqual([]);
  });

  it.each([
    { name: 'a connection dropped after the server acted', fault: { drop: 'close', after: true } as Fault },
    { name: 'a 502 after the server acted, on every attempt', fault: { status: 502, after: true, times: -1 } as Fault },
  ])('delete for good, $name: asked once, the row goes, no failure reported', async ({ fault }) => {
    const { page, reports } = await openArchives();
    await control.addFault(base, { method: 'DELETE', path: '/api/cards/*', ...fault });
    await page.getByRole('button', { name: 'Delete permanently Ancienne liste de courses' }).click();
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor({ state: 'detached', timeout: 30000 });
    expect(await archived()).not.toContain('Ancienne liste de courses');
    expect(reports.dialogs).toEqual(['Delete permanently\n\nDelete "Ancienne liste de courses"?']);
    expect(await reports.toasts()).toEqual([]);
  });

  it('delete for good answered 500 on every attempt: the row stays with the notice', async () => {
    const { page, reports } = await openArchives();
    await control.addFault(base, { method: 'DELETE', path: '/api/cards/*', status: 500, times: -1 });
    await page.getByRole('button', { name: 'Delete permanently Ancienne liste de courses' }).click();
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED), 30000);
    expect(await archived()).toContain('Ancienne liste de courses');
    expect(await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).count()).toBe(1);
    expect(reports.dialogs).toHaveLength(1);
    noEngineText(reports, await reports.toasts());
  });
});

describe('one press, one action', () => {
  it('archives: a double click on Delete permanently asks once and sends one DELETE; on Restore, one PATCH', async () => {
    const extra = await asAlice(file.w, 'POST', `/api/columns/${file.w.column(PERSO, 'gtd_inbox').id}/cards`, { title: 'À effacer' });
    await asAlice(file.w, 'PATCH', `/api/cards/${extra.id}`, { column_id: file.w.column(PERSO, 'gtd_trash').id });
    file.app = await openApp(file.b.browser, { signedIn: file.w.session, path: '/archives', shell: true, storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) } });
    const { page } = file.app;
    await page.getByRole('button', { name: 'Delete permanently À effacer' }).waitFor({ timeout: 15000 });
    const reports = await watchReports(page);
    // Slow answers, so that the second click lands while the first write runs.
    await control.addFault(base, { method: 'DELETE', path: '/api/cards/*', delayMs: 1000 });
    await control.addFault(base, { method: 'PATCH', path: '/api/cards/*', delayMs: 1000 });
    await clearRequests();
    await page.getByRole('button', { name: 'Delete permanently À effacer' }).dblclick();
    await page.getByRole('button', { name: 'Delete permanently À effacer' }).waitFor({ state: 'detached', timeout: 15000 });
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).dblclick();
    await page.getByRole('button', { name: 'Restore Ancienne liste de courses' }).waitFor({ state: 'detached', timeout: 15000 });
    await page.waitForTimeout(1500);
    expect((await requests({ method: 'DELETE' })).length).toBe(1);
    expect((await requests({ method: 'PATCH' })).length).toBe(1);
    expect(reports.dialogs).toEqual(['Delete permanently\n\nDelete "À effacer"?']);
    expect(await reports.toasts()).toEqual([]);
  });

  it('board: Enter twice on quick add, a double click on Rename, each sends once', async () => {
    const { page } = await openBoardWatched();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const next = file.w.column(PERSO, 'gtd_next').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, delayMs: 1000 });
    await control.addFault(base, { method: 'PATCH', path: `/api/columns/${next}`, delayMs: 1000 });
    await typeCard(page, 'Une seule fois');
    await clearRequests();
    await field(page).press('Enter');
    await field(page).press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 15000 });
    await longPress(page, `[data-testid="tab-${next}"]`);
    await page.getByLabel('Column name').fill('Ensuite');
    await page.getByTestId('rename-dialog').getByRole('button', { name: 'Rename' }).dblclick();
    await page.getByTestId('rename-dialog').waitFor({ state: 'detached', timeout: 15000 });
    await page.waitForTimeout(1500);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    expect(await cardsTitled(inbox, 'Une seule fois')).toBe(1);
    expect((await requests({ method: 'PATCH', path: `/api/columns/${next}` })).length).toBe(1);
  });

  it('board: a double click on the AI button drafts one card', async () => {
    await asAlice(file.w, 'PUT', '/api/users/me/ai-config', { ai_base_url: `${base}/ai/v1`, ai_api_key: 'sk-standin-test', ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null });
    await control.setAiBehaviour(base, { delayMs: 800 });
    try {
      const { page } = await openBoardWatched();
      const inbox = file.w.column(PERSO, 'gtd_inbox').id;
      await typeCard(page, 'tondre la pelouse');
      await clearRequests();
      await page.getByTestId('ai-draft').dblclick();
      await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 20000 });
      await page.waitForTimeout(1000);
      expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
      expect(await control.aiRequests(base)).toHaveLength(1);
    } finally {
      await control.setAiBehaviour(base, { delayMs: 0 });
    }
  });
});
