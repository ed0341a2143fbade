// The tab bar, the hidden tabs, pages above the bar, the unmatched page and the expired session.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ALICE, BOB, launchBrowser, openApp, sessionFor, tabLabels, waitForPath, type LaunchedBrowser } from './support/browser';
import { standin } from './support/standin';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await standin.clearFaults();
  await b?.close();
});

const notif = (n: number) => ({ 'orvel-notif': JSON.stringify({ state: { unreadCount: n }, version: 0 }) });

/** Colour of each tab label, and whether its button is the selected one. */
function tabLook(page: Page) {
  return page.$$eval('[role="tab"]', (tabs) =>
    tabs.map((tab) => {
      const texts = Array.from(tab.querySelectorAll('div[dir="auto"]')).filter((t) => /^[A-Z]+$/.test(t.textContent ?? ''));
      const label = texts[texts.length - 1] as HTMLElement | undefined;
      return { selected: tab.getAttribute('aria-selected') === 'true', color: label ? getComputedStyle(label).color : null };
    }),
  );
}

describe.concurrent('tab bar', () => {
  it.each([
    { scheme: 'light' as const, active: 'rgb(160, 0, 0)', inactive: 'rgb(113, 113, 104)', bar: 'rgb(250, 250, 248)' },
    { scheme: 'dark' as const, active: 'rgb(232, 106, 106)', inactive: 'rgb(139, 139, 130)', bar: 'rgb(15, 15, 14)' },
  ])('labels and colours in the $scheme system scheme', async ({ scheme, active, inactive, bar }) => {
    const app = await openApp(b.browser, { signedIn: BOB, colorScheme: scheme, path: '/calendar' });
    expect(await tabLabels(app.page)).toEqual(['TASKS', 'CALENDAR', 'NOTIFS', 'PROFILE']);
    const look = await tabLook(app.page);
    expect(look.map((t) => t.selected)).toEqual([false, true, false, false]);
    expect(look.map((t) => t.color)).toEqual([inactive, active, inactive, inactive]);
    const barColor = await app.page.$eval('[role="tablist"]', (el) => {
      for (let n: HTMLElement | null = el as HTMLElement; n; n = n.parentElement) {
        const c = getComputedStyle(n).backgroundColor;
        if (c !== 'rgba(0, 0, 0, 0)') return c;
      }
      return null;
    });
    expect(barColor).toBe(bar);
    await app.close();
  });

  it.each([
    { count: 0, badge: null },
    { count: 1, badge: '1' },
    { count: 99, badge: '99' },
    { count: 100, badge: '99+' },
    { count: 4321, badge: '99+' },
  ])('unread count $count shows $badge', async ({ count, badge }) => {
    const app = await openApp(b.browser, { signedIn: BOB, storage: notif(count), path: '/calendar' });
    await app.page.getByRole('tab').first().waitFor();
    const shown = await app.page.$$eval('[data-testid="unread-badge"]', (els) => els.map((e) => e.textContent));
    // The bar draws the focused and the unfocused icon and fades between them: one text either way.
    expect([...new Set(shown)]).toEqual(badge === null ? [] : [badge]);
    await app.close();
  });

  it.each([{ path: '/projects' }, { path: '/search' }])('$path keeps the bar with no button highlighted', async ({ path }) => {
    const app = await openApp(b.browser, { signedIn: BOB, path });
    await waitForPath(app.page, path);
    expect(await tabLabels(app.page)).toEqual(['TASKS', 'CALENDAR', 'NOTIFS', 'PROFILE']);
    expect((await tabLook(app.page)).map((t) => t.selected)).toEqual([false, false, false, false]);
    await app.close();
  });
});

describe('the theme preference', () => {
  afterAll(async () => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { theme: 'system' });
  });

  it.each([
    { theme: 'dark', scheme: 'light' as const, active: 'rgb(232, 106, 106)' },
    { theme: 'light', scheme: 'dark' as const, active: 'rgb(160, 0, 0)' },
    { theme: 'sepia', scheme: 'dark' as const, active: 'rgb(160, 0, 0)' },
    { theme: 'system', scheme: 'dark' as const, active: 'rgb(232, 106, 106)' },
  ])('"$theme" with the system in $scheme', async ({ theme, scheme, active }) => {
    await standin.setPrefs((await sessionFor(ALICE)).token, { theme });
    const app = await openApp(b.browser, { signedIn: ALICE, colorScheme: scheme, path: '/calendar' });
    await app.page.waitForFunction(
      (want) => {
        const tab = document.querySelectorAll('[role="tab"]')[1];
        const label = Array.from(tab?.querySelectorAll('div[dir="auto"]') ?? []).pop();
        return !!label && getComputedStyle(label).color === want;
      },
      active,
      { timeout: 8000 },
    );
    await app.close();
  });

  it('follows the system scheme while the interface runs', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, colorScheme: 'light', path: '/calendar' });
    // The selected tab's label in the scheme's brand colour, once the tab bar is drawn.
    const labelColour = (colour: string) =>
      app.page.waitForFunction((want) => {
        const tab = document.querySelectorAll('[role="tab"]')[1];
        const label = Array.from(tab?.querySelectorAll('div[dir="auto"]') ?? []).pop();
        return !!label && getComputedStyle(label).color === want;
      }, colour);
    await labelColour('rgb(160, 0, 0)');
    await app.page.emulateMedia({ colorScheme: 'dark' });
    await labelColour('rgb(232, 106, 106)');
    await app.close();
  });
});

describe.concurrent('routes', () => {
  it('a settings page covers the tab bar; its back button with no history goes to the start route', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/langue' });
    await app.page.getByRole('button', { name: 'Back' }).waitFor();
    expect(await app.page.locator('[role="tab"]:visible').count()).toBe(0);
    await app.page.getByRole('button', { name: 'Back' }).click();
    await waitForPath(app.page, '/tasks');
    await app.close();
  });

  it.each([
    { path: '/organisation/org-7', asks: '/api/organisations/org-7' },
    { path: '/card/card-9', asks: '/api/cards/card-9' },
  ])('$path gives its id to the screen', async ({ path, asks }) => {
    const app = await openApp(b.browser, { signedIn: BOB, path });
    // The screen loads the record the address names.
    const deadline = Date.now() + 15000;
    while ((await standin.requests(asks, 'GET')).length === 0) {
      if (Date.now() > deadline) throw new Error(`no GET ${asks}`);
      await new Promise((r) => setTimeout(r, 150));
    }
    await app.close();
  });

  it("an address that matches no route shows the router's unmatched page", async () => {
    const app = await openApp(b.browser, { path: '/no/such/page', waitForGate: false });
    await app.page.getByText('Unmatched Route').waitFor();
    expect(new URL(app.page.url()).pathname).toBe('/no/such/page');
    await app.close();
  });

  it('a signed-in route opened without a session does not redirect', async () => {
    const app = await openApp(b.browser, { path: '/calendar' });
    await app.page.waitForTimeout(1000);
    expect(new URL(app.page.url()).pathname).toBe('/calendar');
    await app.close();
  });
});

describe('an expired session', () => {
  it('shows "Session expirée, reconnecte-toi" and returns to the sign-in screen', async () => {
    const app = await openApp(b.browser, { signedIn: BOB });
    await waitForPath(app.page, '/tasks');
    await standin.fault({ method: 'POST', path: '/api/auth/refresh', status: 401, body: '{"error":"expired"}', times: 20 });
    await standin.expireTokens(BOB);
    await app.page.reload();
    await app.page.getByText('Session expirée, reconnecte-toi').waitFor({ timeout: 10000 });
    await waitForPath(app.page, '/login');
    await standin.clearFaults();
    await app.close();
  });
});

describe('screen code', () => {
  it("loads a screen's code when it is first shown, and its neighbours' once it is drawn", async () => {
    const pieces: string[] = [];
    const app = await openApp(b.browser, {
      signedIn: BOB,
      beforeGoto: async (page) => {
        page.on('request', (r) => {
          const m = /\/_expo\/static\/js\/web\/(.+)-[0-9a-f]{32}\.js$/.exec(decodeURIComponent(new URL(r.url()).pathname));
          if (m) pieces.push(m[1]);
        });
      },
    });
    await app.page.locator('[data-testid="tasks-screen"]').waitFor();
    // The board's tab bar neighbours, loaded before anyone taps them.
    const loaded = (names: string[]) => names.every((n) => pieces.includes(n));
    for (let i = 0; i < 200 && !loaded(['calendar', 'notifications', 'settings', 'projects', 'search']); i++) {
      await app.page.waitForTimeout(50);
    }
    expect(pieces).toEqual(expect.arrayContaining(['entry', 'tasks', 'calendar', 'notifications', 'settings', 'projects', 'search']));
    // A settings page is no neighbour of the board: its code waits for the settings tab.
    expect(pieces).not.toContain('langue');
    expect(pieces).not.toContain('share-capture');
    await app.page.getByRole('tab').nth(3).click();
    await waitForPath(app.page, '/settings');
    for (let i = 0; i < 200 && !pieces.includes('langue'); i++) await app.page.waitForTimeout(50);
    expect(pieces).toContain('langue');
    // Each piece is fetched once, however often its route is asked for.
    expect(pieces.filter((p) => p === 'settings')).toHaveLength(1);
    expect(app.errors).toEqual([]);
    await app.close();
  });
});
