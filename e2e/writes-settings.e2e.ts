// Writes of the project, organisation, notification and settings screens on a bad network: an answer lost
// after the server acted makes one record and no failure; a page that never reached the server keeps the
// typed text and says the change may not be saved; a late write shows without a refresh. Also one press,
// one write; the archive view's rows; a failed preference save; the unread badge across two sessions.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, BOB, DEMO_PASSWORD, launchBrowser, sessionFor, waitForPath, type LaunchedBrowser, type Session } from './support/browser';
import { shownText, until } from './support/fixture';
import { badge, base, byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, type Opened } from './projects-helpers';

let b: LaunchedBrowser;
let state: control.StandinState;
let alice: Session;

beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await b?.close();
  await control.clearFaults(base);
  await control.reset(base, 'empty');
});
beforeEach(async () => {
  state = await freshDemo();
  alice = await sessionFor(ALICE);
});

const MAYBE_NOT_SAVED = 'The server did not confirm this change; it may not have been saved. Check again in a moment.';

async function asAlice<T>(method: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(base + path, {
    method,
    headers: { Authorization: 'Bearer ' + alice.token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await res.json()) as T;
}

const userId = (email: string) => state.users.find((u) => u.email === email)!.id;
const toastText = (page: Page) => shownText(page.getByTestId('toast-banner'));

/** Waits until no request to the server runs and nothing moved for a little while. */
async function quiet(page: Page) {
  await page.waitForLoadState('networkidle');
}

interface Road {
  name: string;
  path: string;
  current?: string;
  fault: { method: string; path: () => string };
  /** What the user does; the typed text, if any, is `TYPED`. */
  act: (page: Page) => Promise<void>;
  /** How many records the write made on the server (0 or 1). */
  records: () => Promise<number>;
  /** The screen shows the new state. */
  shows: (page: Page) => Promise<boolean>;
  /** The typed text is still there, for a write that may not have been saved. */
  kept?: (page: Page) => Promise<boolean>;
}

const TYPED = 'Chantier été';

const roads: Road[] = [
  {
    name: 'project create',
    path: '/projects',
    fault: { method: 'POST', path: () => '/api/projects' },
    act: async (page) => {
      await byTestId(page, 'create-project').click();
      await byTestId(page, 'create-name').fill(TYPED);
      await byTestId(page, 'create-submit').click();
    },
    records: async () => (await asAlice<Array<{ name: string }>>('GET', '/api/projects')).filter((p) => p.name === TYPED).length,
    shows: async (page) => (await byTestId(page, 'create-sheet').count()) === 0 && (await page.getByText(TYPED, { exact: true }).count()) === 1,
    kept: async (page) => (await byTestId(page, 'create-name').inputValue()) === TYPED,
  },
  {
    name: 'organisation create',
    path: '/organisations',
    fault: { method: 'POST', path: () => '/api/organisations' },
    act: async (page) => {
      await byTestId(page, 'create-organisation').click();
      await byTestId(page, 'org-name').fill(TYPED);
      await byTestId(page, 'org-submit').click();
    },
    records: async () => (await control.state(base)).organisations.filter((o) => o.name === TYPED).length,
    shows: async (page) => (await byTestId(page, 'create-org-sheet').count()) === 0 && (await page.getByText(TYPED, { exact: true }).count()) === 1,
    kept: async (page) => (await byTestId(page, 'org-name').inputValue()) === TYPED,
  },
  {
    name: 'member add',
    path: '/project-settings',
    current: 'Personnel',
    fault: { method: 'POST', path: () => `/api/projects/${projectNamed(state, 'Personnel').id}/members` },
    act: async (page) => {
      await byTestId(page, 'invite').click();
      await byTestId(page, 'member-email').fill(BOB);
      await byTestId(page, 'add-submit').click();
    },
    records: async () =>
      (await asAlice<{ members: Array<{ id: string }> }>('GET', `/api/projects/${projectNamed(state, 'Personnel').id}`)).members.filter(
        (m) => m.id === userId(BOB),
      ).length,
    shows: async (page) => (await byTestId(page, 'add-sheet').count()) === 0 && (await byTestId(page, `member-${userId(BOB)}`).count()) === 1,
    kept: async (page) => (await byTestId(page, 'member-email').inputValue()) === BOB,
  },
  {
    name: 'ingest token',
    path: '/reglages/jetons',
    fault: { method: 'POST', path: () => '/api/users/me/ingest-token' },
    act: async (page) => {
      await byTestId(page, 'token-ingest').getByRole('button', { name: 'Generate a token' }).click();
    },
    records: async () => ((await asAlice<{ configured: boolean }>('GET', '/api/users/me/ingest-token')).configured ? 1 : 0),
    shows: async (page) => (await byTestId(page, 'token-ingest').getByRole('button', { name: 'Regenerate' }).count()) === 1,
  },
  {
    name: 'mark all read',
    path: '/notifications',
    fault: { method: 'POST', path: () => '/api/notifications/read-all' },
    act: async (page) => {
      await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '5');
      await byTestId(page, 'mark-all-read').click();
    },
    records: async () => ((await asAlice<Array<{ is_read: number }>>('GET', '/api/notifications')).every((n) => n.is_read === 1) ? 1 : 0),
    shows: async (page) =>
      (await page.evaluate(() => !document.querySelector('[data-testid="unread-badge"]'))) && (await byTestId(page, 'mark-all-read').count()) === 0,
  },
  {
    name: 'profile name',
    path: '/settings',
    fault: { method: 'PATCH', path: () => '/api/users/me' },
    act: async (page) => {
      await page.getByRole('button', { name: 'Edit' }).click();
      await page.getByLabel('Full name').fill(TYPED);
      await page.getByRole('button', { name: 'Save' }).click();
    },
    records: async () => ((await asAlice<{ name: string }>('GET', '/api/users/me')).name === TYPED ? 1 : 0),
    shows: async (page) => (await page.getByLabel('Full name').count()) === 0 && (await page.getByText(TYPED, { exact: true }).count()) === 1,
    kept: async (page) => (await page.getByLabel('Full name').inputValue()) === TYPED,
  },
];

type Fault = Omit<control.FaultSpec, 'path' | 'method'>;
const applied: Array<[string, Fault]> = [
  ['a 502 after the server acted', { after: true, status: 502 }],
  ['a connection dropped after the server acted', { after: true, drop: 'close' }],
  ['an HTML page after the server acted', { after: true, html: true }],
];
const notApplied: Array<[string, Fault]> = [['an HTML page in front of the server', { html: true }]];

async function openRoad(road: Road): Promise<Opened> {
  const current = road.current ? projectNamed(state, road.current) : undefined;
  const app = await openAs(b.browser, road.path, { who: alice, current });
  await quiet(app.page);
  return app;
}

describe('writes whose answer was lost', () => {
  describe.each(applied)('%s', (_name, fault) => {
    it.each(roads.map((r) => [r.name, r] as const))('%s: one record, the new state shown, no failure', async (_road, road) => {
      const app = await openRoad(road);
      const { page } = app;
      await control.addFault(base, { ...fault, method: road.fault.method, path: road.fault.path() });
      await road.act(page);
      await until('the new state', () => road.shows(page), 40000).catch(async (e) => {
        console.log(JSON.stringify(await requests({}), null, 0).slice(0, 4000), await toastText(page));
        throw e;
      });
      await quiet(page);
      expect(await road.records()).toBe(1);
      expect(await toastText(page)).toBeNull();
      expect(app.dialogs.seen).toEqual([]);
      await app.close();
    });
  });

  describe.each(notApplied)('%s', (_name, fault) => {
    it.each(roads.map((r) => [r.name, r] as const))('%s: nothing made, the text kept, the screen says it may not be saved', async (_road, road) => {
      const app = await openRoad(road);
      const { page } = app;
      await control.addFault(base, { ...fault, method: road.fault.method, path: road.fault.path() });
      await road.act(page);
      await until('the notice', async () => (await toastText(page)) === MAYBE_NOT_SAVED, 20000);
      expect(await road.records()).toBe(0);
      if (road.kept) expect(await road.kept(page)).toBe(true);
      expect(await road.shows(page)).toBe(false);
      expect(app.dialogs.seen).toEqual([]);
      await app.close();
    });
  });

  it('a project the server makes after the page gave up shows by itself, and Create again does not make a second', async () => {
    const road = roads[0];
    const app = await openRoad(road);
    const { page } = app;
    // Held 6 s before the server acts: the page's 5 s bound ends first, and its read-back finds nothing yet.
    await control.addFault(base, { method: 'POST', path: '/api/projects', delayMs: 6000 });
    await road.act(page);
    await until('the notice', async () => (await toastText(page)) === MAYBE_NOT_SAVED, 20000);
    expect(await road.kept!(page)).toBe(true);
    await until('the late project', () => road.shows(page), 30000);
    expect(await road.records()).toBe(1);
    expect((await requests({ method: 'POST', path: '/api/projects' })).length).toBe(1);
    await app.close();
  });

  it('Create pressed again after an unconfirmed creation finds the project instead of sending another', async () => {
    const road = roads[0];
    const app = await openRoad(road);
    const { page } = app;
    await control.addFault(base, { method: 'POST', path: '/api/projects', delayMs: 6000 });
    await road.act(page);
    await until('the notice', async () => (await toastText(page)) === MAYBE_NOT_SAVED, 20000);
    // The server acts at 6 s; the user presses again before the page's own late read at 10 s.
    await until('the project on the server', async () => (await road.records()) === 1, 10000);
    await byTestId(page, 'create-submit').click();
    await until('the project', () => road.shows(page), 10000);
    expect(await road.records()).toBe(1);
    expect((await requests({ method: 'POST', path: '/api/projects' })).length).toBe(1);
    await app.close();
  });
});

describe('one press, one write', () => {
  it('a double click on an unread notification sends one mark-read, and the badge drops by one', async () => {
    const app = await openAs(b.browser, '/notifications', { who: alice });
    const { page } = app;
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '5');
    const notes = await asAlice<Array<{ id: string; type: string; is_read: number }>>('GET', '/api/notifications');
    const inbox = notes.find((n) => n.type === 'inbox_message' && !n.is_read)!;
    await clearRequests();
    // A slow answer keeps the first press running while the second comes.
    await control.addFault(base, { method: 'PATCH', path: `/api/notifications/${inbox.id}/read`, delayMs: 800 });
    await byTestId(page, `notification-row-${inbox.id}`).getByRole('button').first().dblclick();
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '4');
    await quiet(page);
    expect((await requests({ method: 'PATCH', path: `/api/notifications/${inbox.id}/read` })).length).toBe(1);
    expect(await badge(page)).toBe('4');
    await app.close();
  });

  it.each([
    ['the project list\'s Create', '/projects', 'POST', '/api/projects', async (page: Page) => {
      await byTestId(page, 'create-project').click();
      await byTestId(page, 'create-name').fill(TYPED);
      await byTestId(page, 'create-submit').dblclick();
    }],
    ['the organisation list\'s Create', '/organisations', 'POST', '/api/organisations', async (page: Page) => {
      await byTestId(page, 'create-organisation').click();
      await byTestId(page, 'org-name').fill(TYPED);
      await byTestId(page, 'org-submit').dblclick();
    }],
    ['the profile\'s Save', '/settings', 'PATCH', '/api/users/me', async (page: Page) => {
      await page.getByRole('button', { name: 'Edit' }).click();
      await page.getByLabel('Full name').fill(TYPED);
      await page.getByRole('button', { name: 'Save' }).dblclick();
    }],
    ['the token\'s Generate', '/reglages/jetons', 'POST', '/api/users/me/ingest-token', async (page: Page) => {
      await byTestId(page, 'token-ingest').getByRole('button', { name: 'Generate a token' }).dblclick();
    }],
    ['Mark all read', '/notifications', 'POST', '/api/notifications/read-all', async (page: Page) => {
      await byTestId(page, 'mark-all-read').dblclick();
    }],
  ] as const)('%s', async (_name, path, method, writePath, act) => {
    const app = await openAs(b.browser, path, { who: alice });
    const { page } = app;
    await quiet(page);
    await clearRequests();
    await control.addFault(base, { method, path: writePath, delayMs: 800 });
    await act(page);
    await until('the write', async () => (await requests({ method, path: writePath })).length > 0, 10000);
    await page.waitForTimeout(0);
    await quiet(page);
    expect((await requests({ method, path: writePath })).length).toBe(1);
    await app.close();
  });
});

describe('the notification archive', () => {
  it('a tap on an archived row sends no mark-read and leaves the badge', async () => {
    const notes = await asAlice<Array<{ id: string; type: string; is_read: number }>>('GET', '/api/notifications');
    const unread = notes.find((n) => !n.is_read && n.type !== 'org_invitation')!;
    // Archived while still unread, as another device may do.
    await asAlice('PATCH', `/api/notifications/${unread.id}/dismiss`);
    const app = await openAs(b.browser, '/notifications', { who: alice });
    const { page } = app;
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '4');
    await byTestId(page, 'notifications-toggle').click();
    await clearRequests();
    await byTestId(page, `notification-row-${unread.id}`).getByRole('button').first().click();
    await page.waitForTimeout(300);
    await quiet(page);
    expect(await requests({ method: 'PATCH' })).toEqual([]);
    expect(await badge(page)).toBe('4');
    expect(pathOfPage(page)).toBe('/notifications');
    await app.close();
  });
});

const pathOfPage = (page: Page) => new URL(page.url()).pathname;

describe('preferences', () => {
  it.each([
    // A refusal is the server's answer: one request, its text.
    ['a refusal', { status: 400 }, 'Panne simulée (400)'],
    ['a 502 on every attempt', { status: 502, times: 4 }, MAYBE_NOT_SAVED],
  ] as const)('a theme save that fails on %s says so and puts the control back to the server\'s value', async (_name, fault, text) => {
    const app = await openAs(b.browser, '/reglages/apparence', { who: alice });
    const { page } = app;
    await quiet(page);
    const before = (await asAlice<{ theme?: string }>('GET', '/api/users/me/prefs')).theme ?? 'system';
    const other = before === 'dark' ? 'Light' : 'Dark';
    await control.addFault(base, { method: 'PATCH', path: '/api/users/me/prefs', times: 4, ...fault });
    await page.getByRole('radio', { name: other }).click();
    // The control takes the choice at once (a refusal may already have come back).
    if (fault.status !== 400) expect(await page.getByRole('radio', { name: other }).getAttribute('aria-checked')).toBe('true');
    await until('the notice', async () => (await toastText(page)) === text, 30000);
    const shown = { system: 'System', light: 'Light', dark: 'Dark' }[before]!;
    await until('the control back', async () => (await page.getByRole('radio', { name: shown }).getAttribute('aria-checked')) === 'true', 10000);
    expect((await asAlice<{ theme?: string }>('GET', '/api/users/me/prefs')).theme ?? 'system').toBe(before);
    await app.close();
  });

  it('a language the server applied behind a lost answer stays', async () => {
    const app = await openAs(b.browser, '/reglages/langue', { who: alice });
    const { page } = app;
    await quiet(page);
    await control.addFault(base, { method: 'PATCH', path: '/api/users/me/prefs', after: true, html: true });
    await page.getByRole('radio', { name: /Português/ }).click();
    await until('the saved language', async () => (await asAlice<{ language?: string }>('GET', '/api/users/me/prefs')).language === 'pt');
    await quiet(page);
    expect(await toastText(page)).toBeNull();
    expect(await page.getByRole('radio', { name: /Português/ }).getAttribute('aria-checked')).toBe('true');
    await app.close();
  });

  it('a language save that fails puts the interface back to the account\'s language', async () => {
    await asAlice('PATCH', '/api/users/me/prefs', { language: 'en' });
    const app = await openAs(b.browser, '/reglages/langue', { who: alice });
    const { page } = app;
    await quiet(page);
    await control.addFault(base, { method: 'PATCH', path: '/api/users/me/prefs', status: 400, times: 4 });
    await clearRequests();
    await page.getByRole('radio', { name: /Français/ }).click();
    await until('the notice', async () => (await toastText(page)) === 'Panne simulée (400)', 30000);
    expect(await requests({ method: 'PATCH', path: '/api/users/me/prefs' })).toHaveLength(1);
    await until('English again', async () => (await page.getByRole('radio', { name: /English/ }).getAttribute('aria-checked')) === 'true', 10000);
    expect(await page.evaluate(() => localStorage.getItem('orvel-language'))).toBe('en');
    await app.close();
  });
});

describe('the unread badge', () => {
  it('goes with Alice\'s sign-out, and Bob\'s sign-in shows his own count without a visit to the centre', async () => {
    const bob = await sessionFor(BOB);
    await control.notify(base, BOB, { title: 'Pour Bob', body: 'un' });
    await control.notify(base, BOB, { title: 'Pour Bob aussi', body: 'deux' });
    const bobUnread = (
      await (await fetch(base + '/api/notifications', { headers: { Authorization: 'Bearer ' + bob.token } })).json()
    ).filter((n: { is_read: number }) => !n.is_read).length;
    expect(bobUnread).toBeGreaterThan(0);
    expect(bobUnread).not.toBe(5);

    const app = await openAs(b.browser, '/notifications', { who: alice });
    const { page, dialogs } = app;
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '5');
    // Through the tab bar: a reload would be a new start, and the feed's new note would cover the screen.
    await page.getByRole('tab').nth(3).click();
    await waitForPath(page, '/settings');
    dialogs.answer(true);
    await page.getByRole('button', { name: 'Log out' }).click();
    await waitForPath(page, '/login');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('orvel-notif')))!).state.unreadCount).toBe(0);

    if (await page.getByTestId('password-switch').count()) await page.getByTestId('password-switch').click();
    await page.getByLabel('Server URL').fill(base);
    await page.getByLabel('Email address').fill(BOB);
    await page.getByLabel('Password').fill(DEMO_PASSWORD);
    await page.getByTestId('password-login').click();
    await waitForPath(page, '/tasks', 20000);
    await page.waitForFunction((n) => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === String(n), bobUnread, {
      timeout: 15000,
    });
    expect(pathOfPage(page)).toBe('/tasks');
    await app.close();
  });
});
