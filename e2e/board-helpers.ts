// Shared steps of the board suites: a fresh demo world, Alice's session on a chosen project, the
// request log, and a hand on the project store of the running page.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import * as control from '../testing/standin/control';
import { ALICE, DEMO_PASSWORD, STANDIN_URL, launchBrowser, openApp, sessionFor, waitForPath, type AppPage, type LaunchedBrowser, type Session } from './support/browser';
import type { Browser } from 'playwright-core';

export const base = STANDIN_URL;

export interface World {
  state: control.StandinState;
  session: Session;
  project: (name: string) => control.StandinState['projects'][number];
  column: (projectName: string, type: string) => { id: string; name: string; type: string };
}

export async function freshWorld(): Promise<World> {
  await control.reset(base, 'demo');
  await control.clearFaults(base);
  const state = await control.state(base);
  const session = await sessionFor(ALICE);
  const project = (name: string) => {
    const p = state.projects.find((x) => x.name === name);
    if (!p) throw new Error('no project ' + name);
    return p;
  };
  const column = (projectName: string, type: string) => {
    const c = project(projectName).columns.find((x) => x.type === type || x.name === type);
    if (!c) throw new Error(`no column ${type} in ${projectName}`);
    return c;
  };
  return { state, session, project, column };
}

/** What a file's tests share, kept by the hooks `boardFile` registers. */
export interface BoardFile<W = World, A extends { close(): Promise<void> } = AppPage> {
  /** The file's browser: launched before the first test, closed after the last (unset with `browser: false`). */
  b: LaunchedBrowser;
  /** The world the running test starts from, made anew before each (left to the tests with `world: null`). */
  w: W;
  /** The page the running test opened: closed before the next test and after the last. */
  app: A | null;
}

export interface BoardFileOptions<W> {
  /** False where the file opens its pages another way (the e2e fixture): it then launches no browser. */
  browser?: boolean;
  /** What each test starts from: the demo world unless given; null where each test makes its own. */
  world?: (() => Promise<W>) | null;
  /** When the stand-in's faults are cleared: once after the last test (the default), or after each test. */
  clearFaults?: 'afterAll' | 'afterEach';
  /** More to ready before each test, once its world is made. */
  beforeEach?: () => Promise<unknown>;
  /** More to undo after the last test, before the stand-in goes back to empty. */
  afterAll?: () => Promise<unknown>;
}

/**
 * Registers a file's hooks, where it is called, and returns the state they keep. Before the first test the
 * browser is launched; before each test the page the last one left is closed and a fresh world made; after
 * the last the page and the browser are closed and the stand-in is left as the suites found it: no faults,
 * empty.
 */
export function boardFile<W = World, A extends { close(): Promise<void> } = AppPage>(options: BoardFileOptions<W> = {}): BoardFile<W, A> {
  // Without a world of its own a file starts each test from the demo world, a World.
  const world = options.world === undefined ? (freshWorld as unknown as () => Promise<W>) : options.world;
  const faultsEach = options.clearFaults === 'afterEach';
  const file = { app: null } as BoardFile<W, A>;
  if (options.browser !== false) {
    beforeAll(async () => {
      file.b = await launchBrowser();
    });
  }
  afterAll(async () => {
    await file.app?.close();
    await file.b?.close();
    if (!faultsEach) await control.clearFaults(base);
    await options.afterAll?.();
    await control.reset(base, 'empty');
  });
  beforeEach(async () => {
    await file.app?.close();
    file.app = null;
    if (world) file.w = await world();
    await options.beforeEach?.();
  });
  if (faultsEach) {
    afterEach(async () => {
      await control.clearFaults(base);
    });
  }
  return file;
}

/** The API as Alice, for arranging a world and reading it back. */
export async function asAlice<T = any>(w: World, method: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + w.session.token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

/** A card of the project, found by its title through Alice's API. */
export async function cardByTitle(w: World, projectName: string, title: string): Promise<any> {
  for (const c of w.project(projectName).columns) {
    const hit = (await asAlice<any[]>(w, 'GET', `/api/columns/${c.id}/cards`)).find((k) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

/** Signs out through the settings tab; the page must answer the question (yes) itself. */
export async function signOutThroughSettings(page: Page, timeout = 20000): Promise<void> {
  await page.getByRole('tab', { name: 'Profile' }).click();
  await waitForPath(page, '/settings');
  await page.getByRole('button', { name: 'Log out' }).click();
  await waitForPath(page, '/login', timeout);
}

/** Signs in on the login page with the account's password, at the stand-in, and waits for the board. */
export async function signInByPassword(page: Page, email: string): Promise<void> {
  if (await page.getByTestId('password-switch').count()) await page.getByTestId('password-switch').click();
  await page.getByLabel('Server URL').fill(base);
  await page.getByLabel('Email address').fill(email);
  await page.getByLabel('Password').fill(DEMO_PASSWORD);
  await page.getByTestId('password-login').click();
  await waitForPath(page, '/tasks', 20000);
  await page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
}

export function projectRecord(p: { id: string; name: string; owner_type: string; owner_id: string }): string {
  return JSON.stringify({
    state: { currentProjectId: p.id, currentProjectName: p.name, currentProjectOwnerType: p.owner_type, currentProjectOwnerId: p.owner_id },
    version: 0,
  });
}

/** Opens the board signed in as Alice with that project current. */
export async function openBoard(browser: Browser, w: World, projectName: string, extra: { storage?: Record<string, string>; shell?: boolean; initScript?: string } = {}): Promise<AppPage> {
  const app = await openApp(browser, {
    signedIn: w.session,
    path: '/tasks',
    shell: extra.shell ?? true,
    initScript: extra.initScript,
    storage: { 'orvel-project': projectRecord(w.project(projectName)), ...(extra.storage ?? {}) },
  });
  await app.page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
  return app;
}

export const requests = (filter: { method?: string; path?: string } = {}) => control.requests(base, filter);
export const clearRequests = () => control.clearRequests(base);

/** Write requests (anything but GET) sent to the API. */
export async function writes(): Promise<control.LoggedRequest[]> {
  return (await control.requests(base)).filter((r) => r.method !== 'GET' && r.pathname.startsWith('/api/') && r.pathname !== '/api/auth/refresh');
}

/** Waits until a logged request matches, and returns it. */
export async function waitForRequest(method: string, path: string, timeout = 8000): Promise<control.LoggedRequest> {
  const end = Date.now() + timeout;
  for (;;) {
    const hit = (await control.requests(base, { method, path })).at(-1);
    if (hit) return hit;
    if (Date.now() > end) throw new Error(`no ${method} ${path} within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Calls an action of the page's project store (as another screen would, e.g. the notification
 * centre setting a pending card). The store module is found among the bundle's modules.
 */
export async function projectStore(page: Page, action: string, ...args: unknown[]): Promise<void> {
  await page.evaluate(
    ([name, a]) => {
      const w = window as any;
      if (!w.__e2eProjectStore) {
        for (let id = 0; id < 20000; id++) {
          try {
            const m = w.__r(id);
            if (m && m.useProjectStore && typeof m.useProjectStore.getState === 'function') {
              w.__e2eProjectStore = m.useProjectStore;
              break;
            }
          } catch {
            // Not a module, or one that cannot start here.
          }
        }
      }
      if (!w.__e2eProjectStore) throw new Error('project store not found');
      w.__e2eProjectStore.getState()[name as string](...(a as unknown[]));
    },
    [action, args] as const,
  );
}

/** Tab ids in strip order. */
export function tabIds(page: Page): Promise<string[]> {
  return page.$$eval('[data-testid^="tab-"]', (els) => els.map((e) => e.getAttribute('data-testid')!.slice(4)).filter((x) => x !== 'count'));
}

export async function selectedTab(page: Page): Promise<string | null> {
  return page.$$eval('[data-testid^="tab-"][aria-selected="true"]', (els) => (els[0] ? els[0].getAttribute('data-testid')!.slice(4) : null));
}

/** A long press with the mouse, held for `ms`. */
export async function longPress(page: Page, selector: string, ms = 700): Promise<void> {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error('nothing at ' + selector);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(ms);
  await page.mouse.up();
}

export async function openCardTile(page: Page, title: string): Promise<void> {
  const tile = page.getByRole('button', { name: title, exact: true }).first();
  // Only the page shown and its neighbours are mounted: press the tabs until the tile is there.
  if ((await tile.count()) === 0) {
    for (const id of await tabIds(page)) {
      await page.getByTestId('tab-' + id).click();
      if (await tile.waitFor({ state: 'attached', timeout: 2000 }).then(() => true, () => false)) break;
    }
  }
  // A tile is pressed on its own page, as a user would: the pages mounted beside the one shown take no press.
  const column = await tile.evaluate((el) => el.closest('[data-testid^="page-"]')?.getAttribute('data-testid')?.slice(5) ?? null);
  if (column && (await selectedTab(page)) !== column) {
    await page.getByTestId('tab-' + column).click();
    await page.waitForFunction((id) => {
      const shown = document.querySelector(`[data-testid="page-${id}"]`);
      return !!shown && !shown.closest('[inert]');
    }, column);
  }
  await tile.click();
  await page.waitForSelector('[data-testid="card-detail"]');
  // Let the detail and the project context arrive; the bound is a hang's, as a loaded machine takes its time.
  await page.waitForFunction(() => !document.querySelector('[data-testid="card-detail"] [role="progressbar"]'), null, { timeout: 60000 });
  await page.waitForTimeout(300);
}

/** The board tabs' texts (name and count), in strip order. */
export function tabTexts(page: Page): Promise<string[]> {
  return page.$$eval('[role="tab"][data-testid^="tab-"]', (els) =>
    els.map((e) => (e as HTMLElement).innerText.replace(/[^\p{L}\p{N} ]/gu, ' ').replace(/\s+/g, ' ').trim()),
  );
}

/**
 * Goes to `path` inside the running page, as its own links do: the page is not loaded again, so what its
 * modules hold (the stack of open modals among them) lives on. Screens pushed over the tabs are left first.
 */
export async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    const w = window as any;
    if (!w.__e2eRouter) {
      for (let id = 0; id < 20000; id++) {
        try {
          const m = w.__r(id);
          if (m?.router && typeof m.router.navigate === 'function' && typeof m.router.push === 'function') {
            w.__e2eRouter = m.router;
            break;
          }
        } catch {
          // Not a module, or one that cannot start here.
        }
      }
    }
    if (!w.__e2eRouter) throw new Error('router not found');
    // From a screen pushed over the tabs, back to them first, as the screen's own Back would.
    if (w.__e2eRouter.canDismiss()) w.__e2eRouter.dismissAll();
    w.__e2eRouter.navigate(to);
  }, path);
  await page.waitForFunction((p) => location.pathname === p, path);
}
