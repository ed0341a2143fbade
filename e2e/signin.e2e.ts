// The sign-in screen: the password road inside the shell, its errors, and the language of the server.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  ALICE,
  BOB,
  DEMO_PASSWORD,
  STANDIN_URL,
  launchBrowser,
  openApp,
  sessionFor,
  storageItem,
  tabLabels,
  waitForPath,
  type AppPage,
  type LaunchedBrowser,
} from './support/browser';
import { standin } from './support/standin';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await standin.clearFaults();
  await b?.close();
});

async function fill(page: Page, fields: { server?: string; email?: string; password?: string }) {
  if (fields.server !== undefined) await page.getByLabel('Server URL').fill(fields.server);
  await page.getByLabel('Email address').fill(fields.email ?? '');
  await page.getByLabel('Password').fill(fields.password ?? '');
}

async function errorLine(page: Page): Promise<string> {
  const line = page.getByTestId('login-error');
  await line.waitFor({ timeout: 5000 });
  return (await line.innerText()).trim();
}


describe('on the web', () => {
  it('offers single sign-on only, and sends the whole page to the login page with the web return address', async () => {
    const app = await openApp(b.browser, { path: '/login' });
    await app.page.getByTestId('sso-button').waitFor();
    expect(await app.page.getByTestId('password-switch').count()).toBe(0);
    const request = app.page.waitForRequest((r) => r.url().startsWith(`${STANDIN_URL}/sso/login`));
    await app.page.getByTestId('sso-button').click();
    const url = (await request).url();
    expect(url).toBe(`${STANDIN_URL}/sso/login?app_id=orvel&redirect_uri=${encodeURIComponent(`${STANDIN_URL}/web/callback`)}`);
    await app.close();
  });
});

describe('password sign-in inside the shell', () => {
  let app: AppPage;
  beforeAll(async () => {
    app = await openApp(b.browser, { shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
  });
  afterAll(async () => {
    await app.close();
  });

  it.each([
    { name: 'empty server', fields: { server: '', email: BOB, password: 'x' }, fault: null, text: 'All fields are required' },
    { name: 'empty password', fields: { server: STANDIN_URL, email: BOB, password: '' }, fault: null, text: 'All fields are required' },
    { name: 'wrong password', fields: { server: STANDIN_URL, email: BOB, password: 'nope' }, fault: null, text: 'Mot de passe incorrect' },
    {
      name: 'an HTML page with status 200',
      fields: { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD },
      fault: { status: 200, html: true },
      text: 'Serveur inaccessible',
    },
    { name: '500 with an empty body', fields: { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD }, fault: { status: 500, body: '' }, text: 'Erreur' },
    { name: '500 with plain text', fields: { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD }, fault: { status: 500, body: 'Panne du serveur' }, text: 'Panne du serveur' },
    {
      name: '2xx without accessToken',
      fields: { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD },
      fault: { status: 200, body: '{"error":"Compte en attente"}' },
      text: 'Compte en attente',
    },
    { name: 'unreachable server', fields: { server: 'http://127.0.0.1:9', email: BOB, password: DEMO_PASSWORD }, fault: null, text: 'Failed to fetch' },
  ])('$name shows "$text" and stores nothing', async ({ fields, fault, text }) => {
    if (fault) await standin.fault({ method: 'POST', path: '/api/auth/login', ...fault });
    await fill(app.page, fields);
    await app.page.getByTestId('password-login').click();
    await app.page.waitForFunction(
      (want) => document.querySelector('[data-testid="login-error"]')?.textContent?.trim() === want,
      text,
      { timeout: 5000 },
    );
    expect(await errorLine(app.page)).toBe(text);
    const record = JSON.parse((await storageItem(app.page, 'orvel-auth')) ?? '{"state":{}}');
    expect(record.state.token ?? null).toBeNull();
    expect(new URL(app.page.url()).pathname).toBe('/login');
  });

  it('signs in, stores the session at the typed server and shows the four tabs', async () => {
    await fill(app.page, { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD });
    await app.page.getByTestId('password-login').click();
    await waitForPath(app.page, '/tasks');
    expect(await tabLabels(app.page)).toEqual(['TASKS', 'CALENDAR', 'NOTIFS', 'PROFILE']);
    const record = JSON.parse((await storageItem(app.page, 'orvel-auth'))!);
    expect(record.version).toBe(0);
    expect(record.state).toMatchObject({ serverUrl: STANDIN_URL, user: { email: BOB } });
    expect(record.state.token).toBeTruthy();
    expect(record.state.refreshToken).toBeTruthy();
  });
});

describe('the server language', () => {
  afterAll(async () => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { language: 'en' });
  });

  it('is applied and saved at sign-in', async () => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { language: 'fr' });
    const app = await openApp(b.browser, { shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
    await fill(app.page, { server: STANDIN_URL, email: ALICE, password: DEMO_PASSWORD });
    await app.page.getByTestId('password-login').click();
    await waitForPath(app.page, '/tasks');
    await app.page.waitForFunction(() => localStorage.getItem('orvel-language') === 'fr');
    expect(await tabLabels(app.page)).not.toContain('TASKS');
    await app.close();
  });
});

describe('a server address given by the hosting page', () => {
  it.each([
    { name: 'fills an empty address', injected: STANDIN_URL, stored: null },
    // A dead injected address: signing in works only if the stored one is kept. The stored one is not the
    // official address as written, which a signed-out record forgets at load.
    { name: 'leaves a stored address', injected: 'http://127.0.0.1:9', stored: STANDIN_URL.replace('127.0.0.1', 'localhost') },
  ])('$name and hides the server field', async ({ injected, stored }) => {
    const want = stored ?? injected;
    const app = await openApp(b.browser, {
      shell: true,
      path: '/login',
      initScript: `window.__ORVEL_SERVER_URL__ = ${JSON.stringify(injected)};`,
      storage: stored ? { 'orvel-auth': JSON.stringify({ state: { serverUrl: stored }, version: 0 }) } : {},
    });
    await app.page.getByTestId('password-switch').click();
    expect(await app.page.getByLabel('Server URL').count()).toBe(0);
    await app.page.waitForFunction(() => !!localStorage.getItem('orvel-auth'));
    await fill(app.page, { email: BOB, password: DEMO_PASSWORD });
    await app.page.getByTestId('password-login').click();
    await waitForPath(app.page, '/tasks');
    const record = JSON.parse((await storageItem(app.page, 'orvel-auth'))!);
    expect(record.state.serverUrl).toBe(want);
    await app.close();
  });
});
