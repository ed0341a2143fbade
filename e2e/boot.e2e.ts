// Start-up gate, start redirects and the onboarding decision.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BOB,
  authRecord,
  gateDuration,
  launchBrowser,
  openApp,
  sessionFor,
  storageItem,
  waitForPath,
  type LaunchedBrowser,
} from './support/browser';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await b?.close();
});

describe('start-up gate', () => {
  it('shows the red gate for at least 2000 ms even when everything is ready at once', async () => {
    const app = await openApp(b.browser, { waitForGate: false });
    await app.page.waitForSelector('[data-testid="gate"]');
    const bg = await app.page.$eval('[data-testid="gate"]', (el) => getComputedStyle(el).backgroundColor);
    expect(bg).toBe('rgb(160, 0, 0)');
    const up = await gateDuration(app.page);
    expect(up).toBeGreaterThanOrEqual(1950);
    expect(up).toBeLessThan(4500);
    await app.close();
  });

  it('opens at 6000 ms when the session record never finishes loading', async () => {
    const app = await openApp(b.browser, { waitForGate: false, storage: { 'orvel-auth': '{not json' } });
    const up = await gateDuration(app.page);
    expect(up).toBeGreaterThanOrEqual(5950);
    expect(up).toBeLessThan(8000);
    await waitForPath(app.page, '/login');
    await app.close();
  });

  it('applies the saved language', async () => {
    const app = await openApp(b.browser, { storage: { 'orvel-language': 'fr' }, path: '/login' });
    await app.page.getByText('Se connecter avec Marrowvale').waitFor({ timeout: 5000 });
    await app.close();
  });
});

describe.concurrent('start route', () => {
  it.each([
    { name: 'signed out, onboarding due', onboardingDone: false, session: 'none', path: '/onboarding' },
    { name: 'signed out, onboarding done', onboardingDone: true, session: 'none', path: '/login' },
    { name: 'signed in', onboardingDone: true, session: 'full', path: '/tasks' },
    { name: 'token without refresh token', onboardingDone: true, session: 'no-refresh', path: '/login' },
    { name: 'token without refresh token, onboarding due', onboardingDone: false, session: 'no-refresh', path: '/onboarding' },
  ])('$name → $path', async ({ onboardingDone, session, path }) => {
    const storage: Record<string, string> = {};
    if (session !== 'none') {
      const s = await sessionFor(BOB);
      storage['orvel-auth'] = authRecord(session === 'full' ? s : { ...s, refreshToken: null });
    }
    const app = await openApp(b.browser, { onboardingDone, storage });
    await waitForPath(app.page, path);
    if (session === 'no-refresh') {
      const record = JSON.parse((await storageItem(app.page, 'orvel-auth')) ?? '{}');
      expect(record.state.token).toBeNull();
    }
    await app.close();
  });

  it('opens a waiting card link once, then the tasks tab', async () => {
    const app = await openApp(b.browser, {
      signedIn: BOB,
      storage: { 'orvel-project': JSON.stringify({ state: { deepLinkCardId: 'card-42' }, version: 0 }) },
    });
    await waitForPath(app.page, '/card/card-42');
    await app.page.waitForFunction(() => JSON.parse(localStorage.getItem('orvel-project') ?? '{}').state?.deepLinkCardId === null);
    await app.page.waitForTimeout(300);
    expect(new URL(app.page.url()).pathname).toBe('/card/card-42');
    await app.page.goto(new URL('/', app.page.url()).href);
    await waitForPath(app.page, '/tasks');
    await app.close();
  });
});

describe.concurrent('onboarding decision', () => {
  it.each<{ name: string; storage: Record<string, string>; path: string; version: string | null }>([
    { name: 'legacy flag', storage: { 'onboarding-done': 'true' }, path: '/login', version: '1' },
    { name: 'version 0', storage: { 'onboarding-version': '0' }, path: '/onboarding', version: '0' },
    { name: 'version 2', storage: { 'onboarding-version': '2' }, path: '/login', version: '2' },
    { name: 'nothing stored', storage: {}, path: '/onboarding', version: null },
  ])('$name → $path', async ({ storage, path, version }) => {
    const app = await openApp(b.browser, { onboardingDone: false, storage });
    await waitForPath(app.page, path);
    expect(await storageItem(app.page, 'onboarding-version')).toBe(version);
    await app.close();
  });

  it('a storage error counts as done', async () => {
    const app = await openApp(b.browser, {
      onboardingDone: false,
      initScript: `(() => {
        const get = Storage.prototype.getItem;
        Storage.prototype.getItem = function (k) {
          if (k === 'onboarding-version') throw new Error('storage unavailable');
          return get.call(this, k);
        };
      })();`,
    });
    await waitForPath(app.page, '/login');
    await app.close();
  });

  it('finishing the slides leads to the sign-in screen and they are not due again', async () => {
    const app = await openApp(b.browser, { onboardingDone: false });
    await waitForPath(app.page, '/onboarding');
    for (let i = 0; i < 6; i++) await app.page.getByRole('button', { name: /^Next/ }).click();
    await app.page.getByRole('button', { name: 'Get Started' }).click();
    await waitForPath(app.page, '/login');
    expect(await storageItem(app.page, 'onboarding-version')).toBe('1');
    await app.close();
  });
});
