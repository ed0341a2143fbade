// Access tokens and the advanced page against the stand-in: issue, copy, forget; review, reset, delete.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  ALICE,
  BOB,
  DEMO_PASSWORD,
  STANDIN_URL,
  authState,
  launchBrowser,
  openApp,
  storageItem,
  waitForPath,
  type LaunchedBrowser,
  type Session,
} from './support/browser';
import { fingerprint } from '../testing/standin/control';
import { standin } from './support/standin';
import { SHOTS, answerDialogs } from './settings-helpers';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await standin.clearFaults();
  await standin.reset();
  await b?.close();
});
beforeEach(async () => {
  await standin.reset();
});

const INGEST = '/api/users/me/ingest-token';
const API = '/api/users/me/api-token';

async function ssoSession(email: string): Promise<Session> {
  const token = await standin.ssoToken(email);
  const res = await fetch(`${STANDIN_URL}/api/auth/sso/validate`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ token }),
  });
  const body = (await res.json()) as { accessToken: string; refreshToken: string; user: unknown };
  return { token: body.accessToken, refreshToken: body.refreshToken, serverUrl: STANDIN_URL, user: body.user };
}

function block(page: Page, kind: 'ingest' | 'api') {
  return page.getByTestId(`token-${kind}`);
}

describe('access tokens', () => {
  it('a failing status shows no token; issuing needs no confirmation, shows the token once, and it copies', async () => {
    await standin.fault({ method: 'GET', path: INGEST, status: 500, times: -1 });
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/jetons' });
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.page.url()).origin });
    const asked = answerDialogs(app.page, true);
    const ingest = block(app.page, 'ingest');
    await ingest.getByText('No token generated').waitFor();
    await ingest.getByRole('button', { name: 'Generate a token' }).waitFor();
    // The status is asked silently, once per attempt of the call function: no toast, no dialog.
    expect(asked).toEqual([]);

    await ingest.getByRole('button', { name: 'Generate a token' }).click();
    await ingest.getByText('Copy this token now, it will never be shown again.').waitFor();
    const token = (await ingest.getByTestId('token-ingest-value').innerText()).trim();
    expect((await standin.requests(INGEST, 'POST')).length).toBe(1);
    expect(token.length).toBeGreaterThan(10);
    await ingest.getByRole('button', { name: 'Regenerate' }).waitFor();
    expect(asked).toEqual([]);

    await ingest.getByRole('button', { name: 'Copy ingest token' }).click();
    expect(await app.page.evaluate(() => navigator.clipboard.readText())).toBe(token);
    await app.page.screenshot({ path: join(SHOTS, 'tokens-issued.png') });
    // The API block is independent of the ingest block.
    await block(app.page, 'api').getByText('No token generated').waitFor();
    await app.close();
  });

  it('the copy mark lasts 2000 ms from the last copy, and the token is forgotten when the page is left', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings' });
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.page.url()).origin });
    await app.page.getByRole('button', { name: 'Access tokens' }).click();
    const api = block(app.page, 'api');
    await api.getByRole('button', { name: 'Generate a token' }).click();
    const copy = api.getByRole('button', { name: 'Copy API token' });
    await copy.waitFor();
    const glyph = () => copy.evaluate((el) => el.textContent);
    const idle = await glyph();
    await copy.click();
    const marked = await glyph();
    expect(marked).not.toBe(idle);
    await app.page.waitForTimeout(1500);
    await copy.click();
    await app.page.waitForTimeout(1000);
    expect(await glyph()).toBe(marked);
    await expect.poll(glyph, { timeout: 2500 }).toBe(idle);

    await app.page.getByRole('button', { name: 'Back' }).click();
    await app.page.getByRole('button', { name: 'Access tokens' }).click();
    await block(app.page, 'api').getByText(/A token has already been generated/).waitFor();
    expect(await app.page.getByTestId('token-api-value').count()).toBe(0);
    // Each visit asks for the status again.
    expect((await standin.requests(API, 'GET')).length).toBe(2);
    await app.close();
  });
});

describe('advanced settings', () => {
  it('"Review onboarding" shows the first slide at once and finishing it keeps the session', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/avance' });
    await app.page.getByRole('button', { name: /Review onboarding/ }).click();
    await waitForPath(app.page, '/onboarding');
    await app.page.getByTestId('onboarding-slide-orvel').waitFor();
    await expect.poll(() => storageItem(app.page, 'onboarding-version')).toBeNull();
    await app.page.getByRole('button', { name: 'Skip' }).click();
    await waitForPath(app.page, '/login');
    expect(await storageItem(app.page, 'onboarding-version')).toBe('1');
    expect((await authState(app.page))?.token).toBeTruthy();
    await app.close();
  });

  it.each([{ accept: false }, { accept: true }])('"Reset data", confirmation accepted: $accept', async ({ accept }) => {
    const app = await openApp(b.browser, {
      signedIn: BOB,
      path: '/reglages/avance',
      storage: { 'orvel-language': 'en', 'announcements-initialised': '1', 'announcements-seen': '["standin-welcome"]', 'orvel-search-history': '["a"]' },
    });
    const asked = answerDialogs(app.page, accept);
    await app.page.getByRole('button', { name: /Reset data/ }).click();
    await expect.poll(() => asked).toEqual(['Reset data\n\nAll local data will be erased. This action is irreversible.']);
    if (!accept) {
      await app.page.waitForTimeout(300);
      expect(await storageItem(app.page, 'orvel-language')).toBe('en');
      expect((await authState(app.page))?.token).toBeTruthy();
      await app.close();
      return;
    }
    await waitForPath(app.page, '/login');
    const keys = await app.page.evaluate(() => Object.keys(localStorage).sort());
    for (const gone of ['orvel-language', 'onboarding-version', 'announcements-initialised', 'announcements-seen', 'orvel-search-history'])
      expect(keys).not.toContain(gone);
    const state = await authState(app.page);
    expect([state?.token, state?.user]).toEqual([null, null]);
    await app.close();
  });

  async function openDeletion(page: Page) {
    await page.getByRole('button', { name: /Delete my account, Permanently/ }).click();
    await page.getByTestId('deletion-block').waitFor();
  }

  it('a wrong password is sent once, its refusal shown, and the session stays', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/avance' });
    answerDialogs(app.page, true);
    await openDeletion(app.page);
    await app.page.getByLabel('Current password').fill('wrong-password');
    await app.page.getByTestId('deletion-block').getByRole('button', { name: 'Delete my account' }).click();
    await app.page.getByText('Mot de passe incorrect').waitFor();
    await app.page.waitForTimeout(1500);
    const sent = await standin.requests('/api/users/me', 'DELETE');
    expect(sent.map((r) => r.json)).toEqual([{ password: fingerprint('wrong-password') }]);
    expect((await authState(app.page))?.token).toBeTruthy();
    await app.close();
  });

  it.each([
    { who: 'a password account', session: () => Promise.resolve(BOB as string | Session), password: DEMO_PASSWORD, body: { password: fingerprint(DEMO_PASSWORD) } },
    { who: 'a single-sign-on account', session: () => ssoSession(ALICE), password: '', body: {} },
  ])('deletes $who with the body $body and lands signed out on the sign-in screen', async ({ session, password, body }) => {
    const app = await openApp(b.browser, { signedIn: await session(), path: '/reglages/avance' });
    const asked = answerDialogs(app.page, true);
    await openDeletion(app.page);
    if (password) await app.page.getByLabel('Current password').fill(password);
    await app.page.getByTestId('deletion-block').getByRole('button', { name: 'Delete my account' }).click();
    await waitForPath(app.page, '/login');
    expect(asked).toEqual(['DELETE ACCOUNT\n\nAre you sure? This action cannot be undone.']);
    const sent = await standin.requests('/api/users/me', 'DELETE');
    expect(sent).toHaveLength(1);
    expect(sent[0].json).toEqual(body);
    expect((await authState(app.page))?.token).toBeNull();
    await app.close();
  });

  it('declining the deletion sends nothing', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/avance' });
    answerDialogs(app.page, false);
    await openDeletion(app.page);
    await app.page.getByTestId('deletion-block').getByRole('button', { name: 'Delete my account' }).click();
    await app.page.waitForTimeout(500);
    expect(await standin.requests('/api/users/me', 'DELETE')).toHaveLength(0);
    await app.page.screenshot({ path: join(SHOTS, 'advanced.png') });
    await app.close();
  });
});
