// Creates whose answer was lost, on the roads where a guess would lose typed text or make a second record: a
// read that fails, the same text twice, a pending write after its retry succeeded, another name after an unknown
// create, a late read over other typing, the page's own card in the reload window. And a 4xx that is the
// server's answer: one request, its text, no network notice.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, BOB, openApp, sessionFor } from './support/browser';
import { asAlice, base, boardFile, clearRequests, freshWorld, openBoard, openCardTile, requests, signInByPassword, signOutThroughSettings, type World } from './board-helpers';
import { byTestId, freshDemo, openAs } from './projects-helpers';
import { MAYBE_NOT_SAVED, NETWORK_ERROR, until, watchReports, type Reports } from './write-reports';

const COULD_NOT_CHECK = 'Could not check whether your last change was saved. Try again in a moment.';
const SHOTS = process.env.WRITES_SHOTS_DIR;
const PERSO = 'Personnel';

const file = boardFile({ world: null, beforeEach: () => control.clearFaults(base) });

const posts = async (path: string) => (await requests({ method: 'POST', path })).length;
const valueOf = (page: Page, selector: string) =>
  page.evaluate((s) => (document.querySelector(s) as HTMLInputElement | null)?.value ?? null, selector);

describe('the board', () => {
  let w: World;
  let page: Page;
  let reports: Reports;
  let inbox: string;
  beforeEach(async () => {
    w = await freshWorld();
    file.app = await openBoard(file.b.browser, w, PERSO);
    page = file.app.page;
    reports = await watchReports(page);
    inbox = w.column(PERSO, 'gtd_inbox').id;
  });

  const field = () => page.getByLabel('New task title');
  const fieldText = () => valueOf(page, '[aria-label="New task title"]');
  const cardsTitled = async (title: string) =>
    (await asAlice<Array<{ title: string }>>(w, 'GET', `/api/columns/${inbox}/cards`)).filter((c) => c.title === title).length;
  const type = async (title: string) => {
    if ((await page.getByTestId('quick-add').count()) === 0) await page.getByRole('button', { name: 'Add a task' }).click();
    await field().fill(title);
  };

  it('a column that cannot be read is never taken for "not there": a second press sends nothing and says so', async () => {
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, status: 502, after: true, times: 1 });
    await control.addFault(base, { method: 'GET', path: `/api/columns/${inbox}/cards`, html: true, times: -1 });
    await type('Réparer le vélo');
    await field().press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    await page.getByTestId('quick-add-busy').waitFor({ state: 'detached' });
    await field().press('Enter');
    await until('the check notice', async () => (await reports.toasts()).includes(COULD_NOT_CHECK));
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/could-not-check.png` });
    await page.getByTestId('quick-add-busy').waitFor({ state: 'detached' });
    expect(await fieldText()).toBe('Réparer le vélo');
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    // Once the column reads again, the press finds the card and sends nothing.
    await control.clearFaults(base);
    expect(await cardsTitled('Réparer le vélo')).toBe(1);
    await field().press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 15000 });
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    expect(await cardsTitled('Réparer le vélo')).toBe(1);
  });

  it('the same title again before the board reloaded: its own first card is not taken for the second', async () => {
    await type('Acheter du pain');
    // The reload after the first card is slow; the second card's answer is lost before the server acts.
    await control.addFault(base, { method: 'GET', path: `/api/columns/${inbox}/cards`, delayMs: 4000, times: 1 });
    await field().press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached' });
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, status: 502, times: 1 });
    await type('Acheter du pain');
    await field().press('Enter');
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    await page.getByTestId('quick-add-busy').waitFor({ state: 'detached' });
    expect(await fieldText()).toBe('Acheter du pain');
    expect(await cardsTitled('Acheter du pain')).toBe(1);
  });

  it('a checklist item retried with success ends its pending write: the same text typed again is sent', async () => {
    await openCardTile(page, "Préparer la réunion d'équipe");
    const all = await Promise.all(w.project(PERSO).columns.map((c) => asAlice<any[]>(w, 'GET', `/api/columns/${c.id}/cards`)));
    const card = all.flat().find((k) => k.title === "Préparer la réunion d'équipe");
    const items = async () =>
      ((await asAlice<any>(w, 'GET', `/api/cards/${card.id}`)).checklists ?? []).flatMap((c: any) => c.items).filter((i: any) => i.text === 'Commander le café').length;
    const itemField = () => page.getByPlaceholder('New item...', { exact: true });
    await page.getByRole('button', { name: '+ Item', exact: true }).first().click();
    await itemField().fill('Commander le café');
    await control.addFault(base, { method: 'POST', path: '/api/checklists/*/items', html: true, times: 1 });
    await clearRequests();
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED));
    expect(await itemField().inputValue()).toBe('Commander le café');
    // The retry reads, finds nothing, sends, and empties the field.
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await until('the field emptied', async () => (await itemField().inputValue()) === '');
    expect(await items()).toBe(1);
    // The same text again within a few seconds is a new item, not the retry's.
    await itemField().fill('Commander le café');
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await until('the second item', async () => (await items()) === 2, 15000);
    await until('the field emptied again', async () => (await itemField().inputValue()) === '');
    expect((await requests({ method: 'POST', path: '/api/checklists/*/items' })).length).toBe(3);
  });
});

describe('quick add after a sign-out and a new sign-in', () => {
  it.each([
    { name: 'the same user', who: ALICE },
    { name: 'the other user', who: BOB },
  ])('$name: an answer held past the limit after the server made the card is found by the first read-back', async ({ who }) => {
    const w = await freshWorld();
    file.app = await openBoard(file.b.browser, w, PERSO);
    const page = file.app.page;
    const reports = await watchReports(page);
    const field = () => page.getByLabel('New task title');
    const add = async (title: string) => {
      await page.getByRole('button', { name: 'Add a task' }).click();
      await field().fill(title);
      await field().press('Enter');
      await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 15000 });
    };
    await add('Avant la sortie');
    await signOutThroughSettings(page);
    await signInByPassword(page, who);
    // The inbox of the project the board chose for this account.
    const chosen = await page.evaluate(() => JSON.parse(localStorage.getItem('orvel-project') ?? '{}').state?.currentProjectId as string);
    const project = (await control.state(base)).projects.find((p) => p.id === chosen)!;
    const inbox = project.columns.find((c) => c.type === 'gtd_inbox')!.id;
    await add('Après la connexion');
    await add('Encore une');
    await reports.reset();
    await clearRequests();
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, delayMs: 8600, after: true });
    await page.getByRole('button', { name: 'Add a task' }).click();
    await field().fill('Tenu en route');
    await field().press('Enter');
    await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 30000 });
    await page.getByRole('button', { name: 'Tenu en route', exact: true }).waitFor();
    expect(await reports.toasts()).toEqual([]);
    expect(await posts(`/api/columns/${inbox}/cards`)).toBe(1);
    const signedIn = await sessionFor(who);
    const listed = await (await fetch(`${base}/api/columns/${inbox}/cards`, { headers: { Authorization: 'Bearer ' + signedIn.token } })).json();
    expect(listed.filter((c: { title: string }) => c.title === 'Tenu en route')).toHaveLength(1);
  });
});

describe('project create', () => {
  it('another name after an unconfirmed create is sent, and a late read leaves the dialog over the new name', async () => {
    await freshDemo();
    const alice = await sessionFor(ALICE);
    file.app = await openAs(file.b.browser, '/projects', { who: alice });
    const page = file.app.page;
    const reports = await watchReports(page);
    const names = async () =>
      (await (await fetch(base + '/api/projects', { headers: { Authorization: 'Bearer ' + alice.token } })).json()).map((p: any) => p.name);
    // Held past the page's limit: the server makes the first project after the page gave up.
    await control.addFault(base, { method: 'POST', path: '/api/projects', delayMs: 6000, times: 1 });
    await byTestId(page, 'create-project').click();
    await byTestId(page, 'create-name').fill('Chantier été');
    await byTestId(page, 'create-submit').click();
    await until('the notice', async () => (await reports.toasts()).includes(MAYBE_NOT_SAVED), 20000);
    await byTestId(page, 'create-name').fill('Chantier hiver');
    // The late read finds the first project and shows it, without closing the dialog over the new name.
    await until('the first project on screen', async () => (await page.getByText('Chantier été', { exact: true }).count()) === 1, 30000);
    expect(await byTestId(page, 'create-name').inputValue()).toBe('Chantier hiver');
    await byTestId(page, 'create-submit').click();
    await byTestId(page, 'create-sheet').waitFor({ state: 'detached', timeout: 15000 });
    expect((await names()).filter((n: string) => n.startsWith('Chantier')).sort()).toEqual(['Chantier hiver', 'Chantier été']);
    expect(await posts('/api/projects')).toBe(2);
  });
});

describe('a 4xx is the server\'s answer', () => {
  it('a wrong current password: one request, the server\'s text in the error line, no network notice', async () => {
    await control.reset(base, 'demo');
    file.app = await openApp(file.b.browser, { signedIn: BOB, path: '/reglages/securite' });
    const page = file.app.page;
    const reports = await watchReports(page);
    await clearRequests();
    await page.getByLabel('Current password').fill('not-the-password');
    await page.getByLabel('New password').fill('new-password-1');
    await page.getByRole('button', { name: 'Confirm' }).click();
    await page.getByText('Mot de passe actuel incorrect').waitFor();
    await page.waitForLoadState('networkidle');
    expect(await requests({ method: 'PATCH', path: '/api/users/me/password' })).toHaveLength(1);
    expect(await reports.toasts()).not.toContain(NETWORK_ERROR);
  });
});
