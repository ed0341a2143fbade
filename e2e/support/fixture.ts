// The set-up every end-to-end file shares: one browser per file, pages opened through it and closed at the
// end even when a test fails, and waits on the stand-in's request log instead of fixed sleeps.
import { randomBytes } from 'node:crypto';
import { afterAll, beforeAll } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { launchBrowser, openApp, type AppPage, type LaunchedBrowser, type OpenOptions } from './browser';
import { standin } from './standin';

export interface E2eFixture {
  /** Opens the interface in a fresh context of the file's browser. */
  open(options?: OpenOptions): Promise<AppPage>;
  readonly launched: LaunchedBrowser;
}

/** Call once at the top of a file: launches the browser before its tests and closes everything after. */
export function useE2e(): E2eFixture {
  let launched: LaunchedBrowser | null = null;
  const pages = new Set<AppPage>();
  beforeAll(async () => {
    launched = await launchBrowser();
  });
  afterAll(async () => {
    await Promise.allSettled([...pages].map((p) => p.close()));
    await standin.clearFaults().catch(() => undefined);
    await launched?.close();
  });
  return {
    get launched() {
      if (!launched) throw new Error('the browser starts in beforeAll: open pages inside tests or hooks');
      return launched;
    },
    async open(options = {}) {
      if (!launched) throw new Error('the browser starts in beforeAll: open pages inside tests or hooks');
      const app = await openApp(launched.browser, options);
      pages.add(app);
      const close = app.close;
      app.close = async () => {
        pages.delete(app);
        await close();
      };
      return app;
    },
  };
}

/** Local-storage seed of a single sign-on started `ageMs` ago from this installation. */
export function pendingSignOn(ageMs = 0): Record<string, string> {
  return {
    'orvel-sso-pending': JSON.stringify({ nonce: randomBytes(16).toString('hex'), startedAt: Date.now() - ageMs }),
  };
}

type Logged = Awaited<ReturnType<typeof standin.requests>>[number];

/** The sequence number of the stand-in's last logged request (0 when none). */
export async function lastRequestSeq(): Promise<number> {
  const all = (await standin.requests()) as Logged[];
  return all.length ? all[all.length - 1].seq : 0;
}

/** Waits until the stand-in has logged a request (after `sinceSeq`) that the test accepts; returns it. */
export async function waitForRequest(
  accept: (r: Logged) => boolean,
  { sinceSeq = 0, timeout = 10000 }: { sinceSeq?: number; timeout?: number } = {},
): Promise<Logged> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const found = ((await standin.requests()) as Logged[]).find((r) => r.seq > sinceSeq && accept(r));
    if (found) return found;
    if (Date.now() > deadline) throw new Error('timed out waiting for a request in the stand-in log');
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Waits until the page has handled what it was given: no network request runs and two frames passed. */
export async function settled(page: Page): Promise<void> {
  await page.waitForLoadState('networkidle');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/**
 * The text the first element of `locator` shows now, or null when there is none. It never waits: a toast
 * that goes away between a look and a read gives null instead of a read that hangs.
 */
export async function shownText(locator: Locator): Promise<string | null> {
  const texts = await locator.allInnerTexts();
  return texts.length ? texts[0].trim() : null;
}

/** Polls `probe` until it gives a truthy value, which it returns. */
export async function until<T>(what: string, probe: () => T | Promise<T>, timeout = 10000): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
