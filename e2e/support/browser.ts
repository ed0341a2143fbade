// Chromium through Playwright, with an optional fake desktop shell, for the end-to-end suites.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

function started(name: string): string {
  const url = process.env[name];
  if (!url) throw new Error(`${name} is not set: end-to-end files run through vitest.e2e.config.ts, which starts their servers`);
  return url;
}

/** The interface and the stand-in of this file, each on a port chosen free when the file started. */
export const APP_URL = started('ORVEL_E2E_APP_URL');
export const STANDIN_URL = started('ORVEL_E2E_STANDIN_URL');

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export const DEMO_PASSWORD = 'orvel-demo';
export const ALICE = 'alice@orvel.example';
export const BOB = 'bob@orvel.example';

export interface LaunchedBrowser {
  browser: Browser;
  close(): Promise<void>;
}

/** Debian's Chromium with a fresh profile folder of its own. */
export async function launchBrowser(): Promise<LaunchedBrowser> {
  const profile = mkdtempSync(join(tmpdir(), 'orvel-e2e-profile-'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, `--disk-cache-dir=${join(profile, 'cache')}`],
    env: { ...process.env, HOME: profile, XDG_CONFIG_HOME: join(profile, 'config') },
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export interface ShellCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

export interface FakeShellOptions {
  /** The answer of the launch-URL query: null (none) or a list of one URL. */
  launchUrls?: string[] | null;
  /** Make the URL opener refuse with this plain string. */
  openerRefusal?: string;
}

export interface Session {
  token: string;
  refreshToken: string | null;
  serverUrl: string;
  user: unknown;
}

export interface OpenOptions {
  /** Run as inside the desktop shell, through a fake bridge. */
  shell?: boolean | FakeShellOptions;
  /** Open the session of this account (or this session record) before the page loads. */
  signedIn?: string | Session;
  /** Local-storage items written once, before the first load of the page. */
  storage?: Record<string, string>;
  /** Whether the onboarding slides count as done; true unless said otherwise. */
  onboardingDone?: boolean;
  /** Address to open, "/" by default. */
  path?: string;
  /** Wait for the start-up gate to open; true by default. */
  waitForGate?: boolean;
  /** Extra script run before every page script. */
  initScript?: string;
  /** Runs before the first navigation (to route requests, for instance). */
  beforeGoto?: (page: Page) => Promise<unknown>;
  /** Browser colour scheme. */
  colorScheme?: 'light' | 'dark';
}

export interface AppPage {
  context: BrowserContext;
  page: Page;
  /** Every command the page sent to the fake shell, in order. */
  shellCalls: ShellCall[];
  /** The URLs the page asked the fake shell to open. */
  openedUrls(): string[];
  /** Emits "deep-link://new-url" with these URLs to the page's subscribers. */
  emitDeepLink(urls: string[]): Promise<void>;
  /** Page errors and console errors seen so far. */
  errors: string[];
  close(): Promise<void>;
}

/** Signs in at the stand-in by password and returns the session the interface would store. */
export async function sessionFor(email: string, password = DEMO_PASSWORD): Promise<Session> {
  const res = await fetch(`${STANDIN_URL}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  const body = (await res.json()) as { accessToken?: string; refreshToken?: string; user?: unknown };
  if (!res.ok || !body.accessToken) throw new Error(`sign-in of ${email} failed: ${res.status}`);
  return {
    token: body.accessToken,
    refreshToken: body.refreshToken ?? null,
    serverUrl: STANDIN_URL,
    user: body.user,
  };
}

export function authRecord(session: Session): string {
  return JSON.stringify({ state: session, version: 0 });
}

// Runs in the page before any of its scripts: the fake bridge and the seeded storage.
function pageSetup(arg: {
  shell: FakeShellOptions | null;
  storage: Record<string, string>;
}) {
  const w = window as unknown as Record<string, any>;
  try {
    if (!localStorage.getItem('__e2e_seeded')) {
      for (const [k, v] of Object.entries(arg.storage)) localStorage.setItem(k, v);
      localStorage.setItem('__e2e_seeded', '1');
    }
  } catch {
    // Pages without storage (about:blank) need no seed.
  }
  // When the gate first shows (with its colour then) and when it gives way, in page time: a busy test process may
  // look only after the gate has gone.
  const times: { gate?: number; gateColour?: string; ready?: number } = {};
  w.__e2eGateTimes = times;
  new MutationObserver(() => {
    const gate = times.gate === undefined ? document.querySelector('[data-testid="gate"]') : null;
    if (gate) {
      times.gate = performance.now();
      times.gateColour = getComputedStyle(gate).backgroundColor;
    }
    if (times.ready === undefined && document.querySelector('[data-testid="ready-tree"]')) times.ready = performance.now();
  }).observe(document, { childList: true, subtree: true });
  if (!arg.shell) return;
  const shell = arg.shell;
  Object.defineProperty(window, '__ORVEL_SHELL__', { value: true, writable: false, configurable: false });
  const listeners: Record<string, Map<number, (e: unknown) => void>> = {};
  let nextId = 1;
  const record = (command: string, args: unknown) => {
    try {
      w.__e2eShellRecord(command, args ?? null);
    } catch {
      // Recording is best effort; the answer does not depend on it.
    }
  };
  w.__e2eEmit = (event: string, payload: unknown) => {
    for (const [id, handler] of listeners[event] ?? []) handler({ event, id, payload });
  };
  const ipc = {
    invoke(command: string, args?: Record<string, unknown>) {
      record(command, args);
      switch (command) {
        case 'plugin:deep-link|get_current':
          return Promise.resolve(shell.launchUrls ?? null);
        case 'plugin:opener|open_url': {
          const url = String(args?.url ?? '');
          if (shell.openerRefusal) return Promise.reject(shell.openerRefusal);
          if (!/^(https?:\/\/|mailto:|tel:)/.test(url)) return Promise.reject(`Not allowed to open url ${url}`);
          return Promise.resolve(null);
        }
        default:
          return Promise.reject(`Command ${command} not found`);
      }
    },
    listen(event: string, handler: (e: unknown) => void) {
      record('plugin:event|listen', { event });
      const id = nextId++;
      (listeners[event] ??= new Map()).set(id, handler);
      return Promise.resolve(() => {
        listeners[event]?.delete(id);
      });
    },
  };
  Object.defineProperty(window, '__ORVEL_IPC__', { value: ipc, writable: false, configurable: false });
}

/** Opens the interface in a new, isolated browser context. */
export async function openApp(browser: Browser, options: OpenOptions = {}): Promise<AppPage> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    colorScheme: options.colorScheme ?? 'light',
    locale: 'en-GB',
  });
  const shellCalls: ShellCall[] = [];
  const errors: string[] = [];
  await context.exposeBinding('__e2eShellRecord', (_src, command: string, args: Record<string, unknown>) => {
    shellCalls.push({ command, args: args ?? undefined });
  });

  const storage: Record<string, string> = {};
  if (options.onboardingDone !== false) storage['onboarding-version'] = '1';
  if (options.signedIn) {
    const session =
      typeof options.signedIn === 'string' ? await sessionFor(options.signedIn) : options.signedIn;
    storage['orvel-auth'] = authRecord(session);
  }
  Object.assign(storage, options.storage ?? {});

  const shell = options.shell ? (options.shell === true ? {} : options.shell) : null;
  await context.addInitScript(pageSetup, { shell, storage });
  if (options.initScript) await context.addInitScript({ content: options.initScript });

  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  if (options.beforeGoto) await options.beforeGoto(page);
  await page.goto(APP_URL + (options.path ?? '/'));
  if (options.waitForGate !== false) await waitForGate(page);

  return {
    context,
    page,
    shellCalls,
    errors,
    openedUrls: () =>
      shellCalls.filter((c) => c.command === 'plugin:opener|open_url').map((c) => String(c.args?.url)),
    emitDeepLink: (urls) => page.evaluate((u) => (window as any).__e2eEmit('deep-link://new-url', u), urls),
    close: () => context.close(),
  };
}

/** Waits until the red start-up gate has given way to the interface. */
// The bound is what only a hang reaches: a page's first start takes tens of seconds on a busy machine.
export async function waitForGate(page: Page, timeout = 60000): Promise<void> {
  await page.waitForSelector('[data-testid="ready-tree"]', { state: 'attached', timeout });
}

/** How long the start-up gate stayed up, in ms, and its background colour as it appeared, once it has opened. */
export async function gateShown(page: Page): Promise<{ ms: number; colour: string | undefined }> {
  await waitForGate(page);
  const t = await page.evaluate(() => (window as any).__e2eGateTimes as { gate?: number; gateColour?: string; ready?: number });
  if (t.gate === undefined || t.ready === undefined) throw new Error('the gate was not seen');
  return { ms: t.ready - t.gate, colour: t.gateColour };
}

/** How long the start-up gate stayed up, in ms, once it has opened. */
export async function gateDuration(page: Page): Promise<number> {
  return (await gateShown(page)).ms;
}

/** The current address of the page, without origin. */
export function pathOf(page: Page): string {
  const u = new URL(page.url());
  return u.pathname + u.search;
}

/** Waits until the address path satisfies the test. */
export async function waitForPath(page: Page, want: string | RegExp, timeout = 10000): Promise<void> {
  await page.waitForFunction(
    ([w, isRe]) => {
      const p = location.pathname;
      return isRe ? new RegExp(w as string).test(p) : p === w;
    },
    [want instanceof RegExp ? want.source : want, want instanceof RegExp] as const,
    { timeout },
  );
}

/** Reads one local-storage item of the page. */
export function storageItem(page: Page, key: string): Promise<string | null> {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

/** The labels of the tab bar's buttons, in order. */
export async function tabLabels(page: Page): Promise<string[]> {
  const tabs = page.getByRole('tab');
  await tabs.first().waitFor();
  // The glyph is a character of the icon font: the label is the last line of the button's text.
  return (await tabs.allInnerTexts()).map((t) => t.split('\n').map((l) => l.trim()).filter(Boolean).pop() ?? '');
}

/** The session record the page holds, or null. */
export async function authState(page: Page): Promise<Record<string, any> | null> {
  const text = await storageItem(page, 'orvel-auth');
  return text ? JSON.parse(text).state ?? null : null;
}
