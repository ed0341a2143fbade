// Start-up gate, start redirects and the onboarding decision.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  APP_URL,
  BOB,
  authRecord,
  gateDuration,
  gateShown,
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
    // The page notes the gate's colour as it appears: this process may come back only after the gate has gone.
    const { ms: up, colour } = await gateShown(app.page);
    expect(colour).toBe('rgb(160, 0, 0)');
    expect(up).toBeGreaterThanOrEqual(1950);
    expect(up).toBeLessThan(4500);
    await app.close();
  });

  it("draws the gate's icon before any script has run, where the gate then draws it", async () => {
    const centre = { x: 640 - 80, y: 400 - 80, width: 160, height: 160 };
    // The page as it stands while its script is still on the way.
    const bare = await b.browser.newPage({ viewport: { width: 1280, height: 800 } });
    await bare.route('**/*.js', (r) => r.abort());
    // The load event waits for the style's image too.
    await bare.goto(APP_URL, { waitUntil: 'load' });
    await bare.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const before = await bare.screenshot({ clip: centre });
    await bare.close();
    // The gate, drawn by the interface.
    const app = await openApp(b.browser, { waitForGate: false });
    await app.page.waitForSelector('[data-testid="gate"] img', { state: 'attached' });
    await app.page.waitForFunction(() => (document.querySelector('[data-testid="gate"] img') as HTMLImageElement).complete);
    await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const gate = await app.page.screenshot({ clip: centre });
    // The white of the icon in both, found in a page: the same box, about as many pixels (the edges' smoothing
    // may differ).
    const [a, g] = await app.page.evaluate(
      async (shots) =>
        Promise.all(
          shots.map(async (b64) => {
            const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
            const c = new OffscreenCanvas(bitmap.width, bitmap.height);
            const ctx = c.getContext('2d')!;
            ctx.drawImage(bitmap, 0, 0);
            const px = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
            const box = { left: Infinity, top: Infinity, right: -1, bottom: -1, white: 0 };
            for (let i = 0; i < px.length; i += 4) {
              if (px[i + 1] < 128) continue;
              const x = (i / 4) % bitmap.width;
              const y = Math.floor(i / 4 / bitmap.width);
              box.white++;
              box.left = Math.min(box.left, x);
              box.right = Math.max(box.right, x);
              box.top = Math.min(box.top, y);
              box.bottom = Math.max(box.bottom, y);
            }
            return box;
          }),
        ),
      [before.toString('base64'), gate.toString('base64')],
    );
    expect(a.white, 'the icon drawn before the script').toBeGreaterThan(1000);
    for (const side of ['left', 'top', 'right', 'bottom'] as const) expect(Math.abs(a[side] - g[side]), side).toBeLessThanOrEqual(1);
    expect(Math.abs(a.white - g.white)).toBeLessThan(g.white / 20);
    // Once the gate has opened, the page's own icon is gone from above the screens.
    await app.page.waitForSelector('[data-testid="ready-tree"]', { timeout: 30000 });
    expect(await app.page.evaluate(() => getComputedStyle(document.body, '::after').content)).toBe('none');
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

/** Keeps every address the page takes, in order, a repeat of the last one left out. */
const RECORD_PATHS = `
  (() => {
    const paths = [];
    window.__e2ePaths = paths;
    const note = () => { if (paths[paths.length - 1] !== location.pathname) paths.push(location.pathname); };
    for (const name of ['pushState', 'replaceState']) {
      const original = history[name];
      history[name] = function (...args) { const r = original.apply(this, args); note(); return r; };
    }
    addEventListener('popstate', note);
    note();
  })();
`;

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
    // The link route lives only until the server answers (a 404 here, which is final), so the test reads the
    // page's own record of its addresses rather than hoping to poll while the route is up.
    const app = await openApp(b.browser, {
      signedIn: BOB,
      storage: { 'orvel-project': JSON.stringify({ state: { deepLinkCardId: 'card-42' }, version: 0 }) },
      initScript: RECORD_PATHS,
    });
    await waitForPath(app.page, '/tasks', 60000);
    await app.page.waitForFunction(() => JSON.parse(localStorage.getItem('orvel-project') ?? '{}').state?.deepLinkCardId === null);
    await app.page.waitForTimeout(300);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    const paths = await app.page.evaluate(() => (window as any).__e2ePaths as string[]);
    expect(paths.filter((p) => p === '/card/card-42')).toHaveLength(1);
    expect(paths.slice(paths.indexOf('/card/card-42'))).toEqual(['/card/card-42', '/tasks']);
    await app.page.goto(new URL('/', app.page.url()).href);
    await waitForPath(app.page, '/tasks');
    const again = await app.page.evaluate(() => (window as any).__e2ePaths as string[]);
    expect(again).not.toContain('/card/card-42');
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
