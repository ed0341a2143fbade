// Writes on a bad network, through the call function, on the board's quick add: a fault after the server
// has made the card makes one card and no failure notice; a refresh that fails once keeps the session.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, projectRecord } from './board-helpers';
import { useE2e } from './support/fixture';

const e2e = useE2e();
const PERSO = 'Personnel';
const RESEAU = 'Erreur réseau, réessaie';
const file = boardFile({ browser: false, clearFaults: 'afterEach' });

async function openBoard() {
  const app = await e2e.open({
    signedIn: file.w.session,
    path: '/tasks',
    shell: true,
    storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) },
  });
  await app.page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
  // Every toast shown from now on, even one that fades before the test looks.
  await app.page.evaluate(() => {
    const seen: string[] = ((window as any).__toasts = []);
    const look = () => {
      const text = document.querySelector('[data-testid="toast-banner"]')?.textContent?.trim();
      if (text && seen[seen.length - 1] !== text) seen.push(text);
      if (!text && seen[seen.length - 1] !== '') seen.push('');
    };
    new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  return app;
}

const toastsSeen = (page: Page) => page.evaluate(() => ((window as any).__toasts as string[]).filter((t) => t !== ''));

const fieldValue = (page: Page) =>
  page.evaluate(() => (document.querySelector('[aria-label="New task title"]') as HTMLInputElement | null)?.value ?? null);

async function quickAdd(page: Page, title: string) {
  await page.getByRole('button', { name: 'Add a task' }).click();
  await page.getByLabel('New task title').fill(title);
  await page.getByLabel('New task title').press('Enter');
}

/** Cards of that title on the server, read with a session of the test's own. */
async function cardsTitled(column: string, title: string) {
  const { accessToken } = await control.login(base, (file.w.session.user as { email: string }).email);
  const cards = await asAlice<Array<{ title: string }>>({ ...file.w, session: { ...file.w.session, token: accessToken } }, 'GET', `/api/columns/${column}/cards`);
  return cards.filter((c) => c.title === title).length;
}

describe('quick add answered badly after the server made the card', () => {
  it.each([
    { name: 'a 502', fault: { status: 502 } },
    { name: 'a 502 with a proxy page', fault: { status: 502, html: true } },
    { name: 'an HTML page with status 200', fault: { html: true } },
    { name: 'a closed connection', fault: { drop: 'close' as const } },
    { name: 'a reset connection', fault: { drop: 'reset' as const } },
    { name: 'an answer held back past the limit', fault: { delayMs: 6000 } },
    { name: 'a body that never ends', fault: { stall: true } },
  ])('$name: one card, shown, the row closed, no network notice', async ({ fault }) => {
    const app = await openBoard();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const title = 'Une seule fois';
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, after: true, ...fault });
    await control.clearRequests(base);
    await quickAdd(app.page, title);
    await app.page.getByRole('button', { name: title, exact: true }).waitFor({ timeout: 15000 });
    await app.page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 15000 });
    expect(await cardsTitled(inbox, title)).toBe(1);
    expect(await control.requests(base, { method: 'POST', path: `/api/columns/${inbox}/cards` })).toHaveLength(1);
    expect(await toastsSeen(app.page)).not.toContain(RESEAU);
    await app.close();
  });
});

describe('a refresh answered 500 once', () => {
  it('keeps the session and the typed title; the next press refreshes and makes the card once', async () => {
    const app = await openBoard();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const title = 'Après le rafraîchissement';
    await control.expireTokens(base, (file.w.session.user as { email: string }).email);
    await control.addFault(base, { method: 'POST', path: '/api/auth/refresh', status: 500 });
    await control.clearRequests(base);
    await quickAdd(app.page, title);
    await expect.poll(async () => (await control.requests(base, { path: '/api/auth/refresh' })).map((r) => r.status), { timeout: 15000 }).toEqual([500]);
    await app.page.getByTestId('quick-add-busy').waitFor({ state: 'detached', timeout: 15000 });
    // Refused by the server before the refresh failed: nothing made, the title kept, still signed in.
    expect(await fieldValue(app.page)).toBe(title);
    expect(await cardsTitled(inbox, title)).toBe(0);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    const kept = JSON.parse((await app.page.evaluate(() => localStorage.getItem('orvel-auth')))!).state;
    expect(kept.refreshToken).toBe(file.w.session.refreshToken);
    expect(kept.token).toBeTruthy();
    expect(await toastsSeen(app.page)).not.toContain('Session expirée, reconnecte-toi');

    await app.page.getByLabel('New task title').press('Enter');
    await app.page.getByRole('button', { name: title, exact: true }).waitFor({ timeout: 15000 });
    expect(await cardsTitled(inbox, title)).toBe(1);
    const refreshes = (await control.requests(base, { path: '/api/auth/refresh' })).map((r) => r.status);
    expect(refreshes).toEqual([500, 200]);
    const renewed = JSON.parse((await app.page.evaluate(() => localStorage.getItem('orvel-auth')))!).state;
    expect(renewed.token).not.toBe(file.w.session.token);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    expect(await toastsSeen(app.page)).not.toContain('Session expirée, reconnecte-toi');
    await app.close();
  });
});
