// The sign-in screen: the password road inside the shell, its errors, and the language of the server.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  ALICE,
  BOB,
  DEMO_PASSWORD,
  STANDIN_URL,
  sessionFor,
  storageItem,
  tabLabels,
  waitForPath,
  type AppPage,
} from './support/browser';
import { useE2e, waitForRequest, lastRequestSeq } from './support/fixture';
import { standin } from './support/standin';

const e2e = useE2e();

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
    const app = await e2e.open({ path: '/login' });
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
    app = await e2e.open({ shell: true, path: '/login' });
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

  it('a server that never answers is given up after 30 s as an unreachable one', async () => {
    await standin.fault({ method: 'POST', path: '/api/auth/login', delayMs: 45000 });
    try {
      await fill(app.page, { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD });
      const started = Date.now();
      await app.page.getByTestId('password-login').click();
      expect(await app.page.getByTestId('password-login').isDisabled()).toBe(true);
      await app.page.waitForFunction(
        () => document.querySelector('[data-testid="login-error"]')?.textContent?.trim() === 'Serveur inaccessible',
        undefined,
        { timeout: 40000 },
      );
      expect(Date.now() - started).toBeGreaterThanOrEqual(29000);
      expect(await app.page.getByTestId('password-login').isDisabled()).toBe(false);
      expect(await app.page.getByTestId('sso-button').isDisabled()).toBe(false);
    } finally {
      await standin.clearFaults();
    }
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

describe('the sign-in form from the keyboard', () => {
  afterEach(async () => {
    await standin.clearFaults();
  });

  it.each([
    { typed: `${STANDIN_URL}/`, from: 'the password field' },
    { typed: `${STANDIN_URL}///`, from: 'the server field' },
  ])('Enter in $from signs in at "$typed" stored without trailing slashes', async ({ typed, from }) => {
    const app = await e2e.open({ shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
    await fill(app.page, { server: typed, email: BOB, password: DEMO_PASSWORD });
    // The field keeps what was typed; the session holds the address.
    expect(await app.page.getByLabel('Server URL').inputValue()).toBe(typed);
    expect(JSON.parse((await storageItem(app.page, 'orvel-auth'))!).state.serverUrl).toBe(STANDIN_URL);
    const before = await lastRequestSeq();
    await app.page.getByLabel(from === 'the password field' ? 'Password' : 'Server URL').press('Enter');
    await waitForPath(app.page, '/tasks');
    // The address without a doubled slash: a "//api/..." path would not match.
    await waitForRequest((r) => r.method === 'POST' && r.pathname === '/api/auth/login', { sinceSeq: before });
    const record = JSON.parse((await storageItem(app.page, 'orvel-auth'))!);
    expect(record.state.serverUrl).toBe(STANDIN_URL);
    // Later calls go to the address without a doubled slash.
    await waitForRequest((r) => r.pathname === '/api/users/me/prefs', { sinceSeq: before });
    await app.close();
  });

  it('Enter twice sends one sign-in', async () => {
    const app = await e2e.open({ shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
    await standin.fault({ method: 'POST', path: '/api/auth/login', delayMs: 800 });
    await fill(app.page, { server: STANDIN_URL, email: BOB, password: DEMO_PASSWORD });
    const before = await lastRequestSeq();
    await app.page.getByLabel('Password').press('Enter');
    await app.page.getByLabel('Password').press('Enter');
    await waitForPath(app.page, '/tasks');
    const logins = (await standin.requests('/api/auth/login', 'POST')).filter((r) => r.seq > before);
    expect(logins).toHaveLength(1);
    await app.close();
  });

  it('Tab walks the controls in reading order, each drawn with a focus ring', async () => {
    const app = await e2e.open({ shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
    await app.page.getByLabel('Server URL').focus();
    const seen: { name: string; outline: string }[] = [];
    for (let i = 0; i < 5; i++) {
      seen.push(
        await app.page.evaluate(() => {
          const el = document.activeElement as HTMLElement;
          const style = getComputedStyle(el);
          return {
            name: el.getAttribute('aria-label') || el.textContent?.trim() || el.tagName,
            outline: style.outlineStyle === 'none' || style.outlineWidth === '0px' ? 'none' : 'ring',
          };
        }),
      );
      await app.page.keyboard.press('Tab');
    }
    expect(seen.map((s) => s.name)).toEqual(['Server URL', 'Email address', 'Password', 'Remember me', 'Log in']);
    expect(seen.filter((s) => s.outline === 'none')).toEqual([]);
    await app.close();
  });
});

describe('the server language', () => {
  afterAll(async () => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { language: 'en' });
  });

  it('is applied and saved at sign-in', async () => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { language: 'fr' });
    const app = await e2e.open({ shell: true, path: '/login' });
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
    const app = await e2e.open({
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
