// Single sign-on: the shell's road through the deep link, the web return page, and the checks on returned tokens.
import { describe, expect, it } from 'vitest';
import type { AppPage } from './support/browser';
import { ALICE, BOB, sessionFor, STANDIN_URL, APP_URL, authState, storageItem, waitForPath } from './support/browser';
import { lastRequestSeq, pendingSignOn, settled, until, useE2e, waitForRequest } from './support/fixture';
import { standin } from './support/standin';

const callbackUrl = (token: string) => `orvel://callback?token=${encodeURIComponent(token)}`;
const e2e = useE2e();

/** Waits until the page has asked the shell for its launch URL and done all that followed. */
async function launchUrlHandled(app: AppPage) {
  await until('the launch-URL query', () => app.shellCalls.some((c) => c.command === 'plugin:deep-link|get_current'));
  await settled(app.page);
}

describe('inside the shell', () => {
  it('opens the login page, and the returned deep link signs in at the official server', async () => {
    const app = await e2e.open({ shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').click();
    await app.page.getByTestId('sso-button').click();
    await app.page.waitForFunction(() => !!localStorage.getItem('orvel-sso-pending'));
    const opened = app.openedUrls();
    expect(opened).toEqual([`${STANDIN_URL}/sso/login?app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback`]);
    expect(await app.page.getByTestId('sso-button').isDisabled()).toBe(true);
    expect(await app.page.getByTestId('password-login').isDisabled()).toBe(true);

    const back = await standin.loginPageReturn(opened[0], BOB);
    expect(back).toMatch(/^orvel:\/\/callback\?token=/);
    await app.emitDeepLink([back]);
    await waitForPath(app.page, '/tasks');
    const state = await authState(app.page);
    expect(state).toMatchObject({ serverUrl: STANDIN_URL, user: { email: BOB } });
    expect(state?.refreshToken).toBeTruthy();
    expect(await storageItem(app.page, 'orvel-sso-pending')).toBeNull();
    await app.close();
  });

  it.each([
    { name: 'the window is focused again', back: () => window.dispatchEvent(new FocusEvent('focus')) },
    { name: 'the page is shown again', back: () => document.dispatchEvent(new Event('visibilitychange')) },
  ])('a sign-on given up in the browser unlocks the buttons once $name; its return is still taken', async ({ back }) => {
    const app = await e2e.open({ shell: true, path: '/login' });
    const { page } = app;
    await page.getByTestId('password-switch').click();
    await page.getByTestId('sso-button').click();
    await until('the login page opened', () => app.openedUrls().length === 1);
    await page.waitForFunction(() => document.querySelector('[data-testid="sso-button"]')?.getAttribute('aria-disabled') === 'true');
    expect(await page.getByTestId('password-login').isDisabled()).toBe(true);
    // A page hidden (the user went to the browser) does not count as a return.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      delete (document as any).visibilityState;
    });
    await settled(page);
    expect(await page.getByTestId('sso-button').isDisabled()).toBe(true);

    await page.evaluate(back);
    await page.waitForFunction(() => document.querySelector('[data-testid="sso-button"]')?.getAttribute('aria-disabled') !== 'true');
    expect(await page.getByTestId('password-login').isDisabled()).toBe(false);
    expect(await page.getByTestId('sso-button').innerText()).toBe('Log in with Marrowvale');
    expect(await storageItem(page, 'orvel-sso-pending')).not.toBeNull();

    // The browser's return comes after all, within the sign-on's life: it is taken.
    const returned = await standin.loginPageReturn(app.openedUrls()[0], BOB);
    await app.emitDeepLink([returned]);
    await waitForPath(page, '/tasks');
    expect((await authState(page))?.user).toMatchObject({ email: BOB });
    await app.close();
  });

  it('takes the launch URL road, and a reload with the same launch URL exchanges nothing again', async () => {
    const token = await standin.ssoToken(BOB);
    const app = await e2e.open({ shell: { launchUrls: [callbackUrl(token)] }, storage: pendingSignOn() });
    await waitForPath(app.page, '/tasks');
    expect(await standin.validations(token)).toBe(1);
    const before = await lastRequestSeq();
    await app.page.reload();
    await app.page.waitForSelector('[data-testid="ready-tree"]');
    // The signed-in screens load again only once the handler has decided about the launch URL.
    await waitForRequest((r) => r.pathname === '/api/users/me/prefs', { sinceSeq: before });
    await settled(app.page);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    expect(await standin.validations(token)).toBe(1);
    expect((await authState(app.page))?.token).toBeTruthy();
    await app.close();
  });

  it.concurrent.each([
    { name: 'a return nobody asked for', url: (t: string) => callbackUrl(t), storage: () => ({}) },
    { name: 'a return to a sign-on started 10 minutes ago', url: (t: string) => callbackUrl(t), storage: () => pendingSignOn(10 * 60_000) },
    { name: 'a return to a marker of the old form', url: (t: string) => callbackUrl(t), storage: () => ({ 'orvel-sso-pending': new Date().toISOString() }) },
    { name: 'another orvel address', url: (t: string) => `orvel://settings?token=${t}`, storage: () => pendingSignOn() },
    { name: 'a callback with a path', url: (t: string) => `orvel://callback/extra?token=${t}`, storage: () => pendingSignOn() },
    { name: 'a web address', url: (t: string) => `https://example.org/callback?token=${t}`, storage: () => pendingSignOn() },
  ])('ignores $name: no exchange, the start route decides', async ({ url, storage }) => {
    const token = await standin.ssoToken(BOB);
    const app = await e2e.open({ shell: { launchUrls: [url(token)] }, storage: storage() });
    await waitForPath(app.page, '/login');
    await launchUrlHandled(app);
    expect(new URL(app.page.url()).pathname).toBe('/login');
    expect(await standin.validations(token)).toBe(0);
    expect(await authState(app.page).then((s) => s?.token ?? null)).toBeNull();
    await app.close();
  });

  it('signs in at the official server whatever was stored, opens a waiting card link and applies the server language', async () => {
    const alice = await sessionFor(ALICE);
    await standin.setPrefs(alice.token, { language: 'fr' });
    try {
      const token = await standin.ssoToken(ALICE);
      const app = await e2e.open({
        shell: { launchUrls: [callbackUrl(token)] },
        storage: {
          ...pendingSignOn(),
          'orvel-auth': JSON.stringify({ state: { serverUrl: 'http://127.0.0.1:9' }, version: 0 }),
          'orvel-project': JSON.stringify({ state: { deepLinkCardId: 'card-5' }, version: 0 }),
        },
      });
      await waitForPath(app.page, '/card/card-5');
      expect((await authState(app.page))?.serverUrl).toBe(STANDIN_URL);
      await app.page.waitForFunction(() => localStorage.getItem('orvel-language') === 'fr');
      await app.close();
    } finally {
      await standin.setPrefs(alice.token, { language: 'en' });
    }
  });

  it('a refused token returns to the sign-in screen with the message; the attempt is over, a new one signs in', async () => {
    const app = await e2e.open({ shell: { launchUrls: [callbackUrl('not-a-real-token')] }, storage: pendingSignOn() });
    await waitForPath(app.page, '/login');
    await app.page.getByTestId('login-error').waitFor();
    expect(await app.page.getByTestId('login-error').innerText()).toBe('Jeton SSO invalide ou déjà utilisé');
    expect(await storageItem(app.page, 'orvel-sso-pending')).toBeNull();
    // A second return to the same attempt is not accepted, even with a good token.
    const late = await standin.ssoToken(BOB);
    await app.emitDeepLink([callbackUrl(late)]);
    await settled(app.page);
    expect(new URL(app.page.url()).pathname).toBe('/login');
    expect(await standin.validations(late)).toBe(0);
    // The user presses the button again: that return signs in.
    await app.page.reload();
    await app.page.getByTestId('sso-button').click();
    await app.page.waitForFunction(() => !!localStorage.getItem('orvel-sso-pending'));
    const back = await standin.loginPageReturn(app.openedUrls().at(-1)!, BOB);
    await app.emitDeepLink([back]);
    await waitForPath(app.page, '/tasks');
    expect(await storageItem(app.page, 'orvel-sso-pending')).toBeNull();
    await app.close();
  });

  it('the callback route without a token returns to the sign-in screen with its message', async () => {
    // A load of /callback gets the web return page; the route is reached inside the application.
    const app = await e2e.open({ shell: true, path: '/login' });
    await app.page.evaluate(() => {
      history.pushState(null, '', '/callback');
      dispatchEvent(new PopStateEvent('popstate', { state: null }));
    });
    await app.page.getByTestId('login-error').waitFor({ timeout: 5000 });
    await waitForPath(app.page, '/login');
    expect(await app.page.getByTestId('login-error').innerText()).toBe('Retour SSO invalide (token manquant)');
    await app.close();
  });

  it('a sign-in return in a plain browser is not handled at all', async () => {
    const token = await standin.ssoToken(BOB);
    // A bridge that would hand this token over, were the page to ask; it records every question.
    const app = await e2e.open({
      storage: pendingSignOn(),
      initScript: `window.__asked = []; window.__ORVEL_IPC__ = {
        invoke: (c) => { window.__asked.push(c); return Promise.resolve(${JSON.stringify([callbackUrl(token)])}); },
        listen: (e) => { window.__asked.push('listen ' + e); return Promise.resolve(() => {}); } };`,
    });
    await waitForPath(app.page, '/login');
    await settled(app.page);
    expect(await app.page.evaluate(() => (window as any).__asked)).toEqual([]);
    expect(new URL(app.page.url()).pathname).toBe('/login');
    expect(await standin.validations(token)).toBe(0);
    expect(await storageItem(app.page, 'orvel-sso-pending')).not.toBeNull();
    await app.close();
  });
});

describe('the web return page', () => {
  const env = (server: string | null) =>
    server === null ? 'window.__ORVEL_SERVER_URL__ = undefined;' : `window.__ORVEL_SERVER_URL__ = ${JSON.stringify(server)};`;

  const serveEnv = (server: string | null) => (page: import('playwright-core').Page) =>
    page.route(`${APP_URL}/env.js`, (route) => route.fulfill({ contentType: 'text/javascript', body: env(server) }));

  it.concurrent.each([
    { name: 'no fragment', fragment: false, pending: true, server: `${STANDIN_URL}/`, signedIn: false, query: '' },
    { name: 'no pending sign-on', fragment: true, pending: false, server: `${STANDIN_URL}/`, signedIn: false, query: '' },
    { name: 'no server address', fragment: true, pending: true, server: null, signedIn: false, query: '?sso_error=no_server' },
    { name: 'a valid token', fragment: true, pending: true, server: `${STANDIN_URL}/`, signedIn: true, query: '' },
  ])('$name', async ({ fragment, pending, server, signedIn, query }) => {
    const token = await standin.ssoToken(BOB);
    const navigations: string[] = [];
    const app = await e2e.open({
      storage: pending ? pendingSignOn() : {},
      path: `/callback/${fragment ? `#${token}` : ''}`,
      beforeGoto: async (page) => {
        await serveEnv(server)(page);
        page.on('framenavigated', (f) => {
          if (f === page.mainFrame()) navigations.push(f.url());
        });
      },
    });
    expect(navigations.some((u) => u === `${APP_URL}/${query}`)).toBe(true);
    // The token leaves the address bar at once: only the first address carried it.
    expect(navigations.slice(1).some((u) => u.includes(token))).toBe(false);
    expect(await standin.validations(token)).toBe(fragment && pending && server ? 1 : 0);
    const state = await authState(app.page);
    if (signedIn) {
      expect(state).toMatchObject({ serverUrl: STANDIN_URL, user: { email: BOB } });
      await waitForPath(app.page, '/tasks');
    } else {
      expect(state?.token ?? null).toBeNull();
    }
    await app.close();
  });

  it('a refused token goes to the start route with the message', async () => {
    const app = await e2e.open({ storage: pendingSignOn(), path: '/callback/#bogus', beforeGoto: serveEnv(STANDIN_URL) });
    await waitForPath(app.page, '/login');
    expect((await authState(app.page))?.token ?? null).toBeNull();
    await app.close();
  });
});
