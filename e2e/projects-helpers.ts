// Shared steps of the project, organisation, administration and notification suites: a fresh demo
// world, a page signed in as someone with a chosen current project, and the page's dialogs
// answered from a script and recorded.
import type { Browser, Dialog, Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, STANDIN_URL, openApp, sessionFor, type AppPage, type Session } from './support/browser';
import { projectRecord } from './board-helpers';
import { shownText } from './support/fixture';

export const base = STANDIN_URL;

export interface Dialogs {
  /** Every dialog's text, in order. */
  seen: { type: string; message: string }[];
  /** Answers for the coming confirm dialogs, in order; without one a confirm is declined. */
  answer: (...yes: boolean[]) => void;
}

export function recordDialogs(page: Page): Dialogs {
  const seen: Dialogs['seen'] = [];
  const queue: boolean[] = [];
  page.on('dialog', (d: Dialog) => {
    seen.push({ type: d.type(), message: d.message() });
    if (d.type() === 'confirm') void (queue.shift() ? d.accept() : d.dismiss());
    else void d.accept();
  });
  return { seen, answer: (...yes) => queue.push(...yes) };
}

export interface Opened extends AppPage {
  dialogs: Dialogs;
}

export async function freshDemo(): Promise<control.StandinState> {
  await control.reset(base, 'demo');
  await control.clearFaults(base);
  return control.state(base);
}

export function projectNamed(state: control.StandinState, name: string) {
  const p = state.projects.find((x) => x.name === name);
  if (!p) throw new Error('no project ' + name);
  return p;
}

/** Opens a route signed in (Alice by default), optionally with a current project. */
export async function openAs(
  browser: Browser,
  path: string,
  opts: { who?: string | Session; current?: { id: string; name: string; owner_type: string; owner_id: string }; storage?: Record<string, string> } = {},
): Promise<Opened> {
  const session = typeof opts.who === 'object' ? opts.who : await sessionFor(opts.who ?? ALICE);
  const storage: Record<string, string> = { ...(opts.storage ?? {}) };
  if (opts.current) storage['orvel-project'] = projectRecord(opts.current);
  const app = await openApp(browser, { signedIn: session, path, shell: true, storage });
  await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.page.url()).origin });
  return Object.assign(app, { dialogs: recordDialogs(app.page) });
}

export const requests = (filter: { method?: string; path?: string } = {}) => control.requests(base, filter);
export const clearRequests = () => control.clearRequests(base);

/** Waits until `count` logged requests match, and returns them. */
export async function waitForRequests(method: string, path: string, count = 1, timeout = 8000): Promise<control.LoggedRequest[]> {
  const end = Date.now() + timeout;
  for (;;) {
    const hits = await control.requests(base, { method, path });
    if (hits.length >= count) return hits;
    if (Date.now() > end) throw new Error(`${hits.length} of ${count} ${method} ${path} within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The project store as the page persisted it. */
export async function storedProject(page: Page): Promise<Record<string, unknown> | null> {
  const text = await page.evaluate(() => localStorage.getItem('orvel-project'));
  return text ? JSON.parse(text).state : null;
}

export async function badge(page: Page): Promise<string | null> {
  return shownText(page.locator('[data-testid="unread-badge"]'));
}

export const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);
