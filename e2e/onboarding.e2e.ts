// The first-run slides and the announcements shown over any screen, in Chromium against the stand-in.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { launchBrowser, openApp, storageItem, waitForPath, type LaunchedBrowser } from './support/browser';
import { standin } from './support/standin';
import { SHOTS } from './settings-helpers';
import { STANDIN_URL } from './support/browser';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await standin.clearFaults();
  await standin.reset();
  await b?.close();
});
beforeEach(async () => {
  await standin.reset();
});

const KEYS = ['orvel', 'gtd', 'workflow', 'columns', 'cards', 'team', 'ai'];
const ALT = new Set(['gtd', 'columns', 'team']);

async function slideLook(page: Page) {
  return page.evaluate(() => {
    const slide = document.querySelector('[data-testid^="onboarding-slide-"]') as HTMLElement;
    return { key: slide.dataset.testid!.replace('onboarding-slide-', ''), bg: getComputedStyle(slide).backgroundColor };
  });
}

/** The contrast ratio of a label's colour on the background colour of `behind` (both opaque colours). */
async function labelContrast(behind: Locator, label: Locator): Promise<number> {
  const rgb = (css: string) => css.match(/\d+(\.\d+)?/g)!.slice(0, 3).map(Number);
  const fg = rgb(await label.evaluate((el) => getComputedStyle(el).color));
  const bg = rgb(await behind.evaluate((el) => getComputedStyle(el).backgroundColor));
  const lum = ([r, g, b]: number[]) => {
    const c = [r, g, b].map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const [hi, lo] = [lum(fg), lum(bg)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe('onboarding', () => {
  it('walks the seven slides with their backgrounds, and "Get Started" marks them done', async () => {
    const app = await openApp(b.browser, { onboardingDone: false });
    await waitForPath(app.page, '/onboarding');
    const previous = app.page.getByRole('button', { name: 'Previous step' });
    expect(await previous.evaluate((el) => getComputedStyle(el).opacity)).toBe('0');
    await previous.click({ force: true });
    expect((await slideLook(app.page)).key).toBe('orvel');

    for (let i = 0; i < KEYS.length; i++) {
      const look = await slideLook(app.page);
      expect(look.key).toBe(KEYS[i]);
      expect(look.bg).toBe(ALT.has(KEYS[i]) ? 'rgb(245, 245, 240)' : 'rgb(250, 250, 248)');
      if (i === 2) {
        for (const step of ['Capture', 'Clarify', 'Organize', 'Review', 'Act']) await app.page.getByText(step, { exact: true }).waitFor();
      }
      if (i === 3) {
        const dots = await app.page.$$eval('[data-testid^="column-dot-"]', (els) => els.map((e) => getComputedStyle(e).backgroundColor));
        expect(dots).toEqual(['rgb(107, 107, 99)', 'rgb(37, 99, 235)', 'rgb(160, 0, 0)', 'rgb(156, 163, 175)', 'rgb(217, 119, 6)', 'rgb(22, 163, 74)']);
        await app.page.screenshot({ path: join(SHOTS, 'onboarding-columns.png') });
      }
      if (i < KEYS.length - 1) await app.page.getByRole('button', { name: /^Next/ }).click();
    }
    await app.page.getByRole('button', { name: 'Previous step' }).click();
    expect((await slideLook(app.page)).key).toBe('team');
    await app.page.getByRole('button', { name: /^Next/ }).click();
    const start = app.page.getByRole('button', { name: 'Get Started' });
    expect(await start.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgb(160, 0, 0)');
    await app.page.screenshot({ path: join(SHOTS, 'onboarding-last.png') });
    expect(await storageItem(app.page, 'onboarding-version')).toBeNull();
    await start.click();
    await waitForPath(app.page, '/login');
    expect(await storageItem(app.page, 'onboarding-version')).toBe('1');
    // The next start without a session goes straight to the sign-in screen.
    await app.page.goto(new URL('/', app.page.url()).href);
    await waitForPath(app.page, '/login');
    await app.close();
  });

  it('"Skip" on the first slide finishes it like "Get Started"; in the dark the labels stay readable and the column dots keep their colours', async () => {
    const app = await openApp(b.browser, { onboardingDone: false, colorScheme: 'dark' });
    await waitForPath(app.page, '/onboarding');
    await app.page.screenshot({ path: join(SHOTS, 'onboarding-first-dark.png') });
    // What the screenshot shows: the "Next" label (on the near-white text colour) and "Skip" can be read.
    const next = app.page.getByRole('button', { name: /^Next/ });
    expect(await labelContrast(next, next.getByText('Next', { exact: true }))).toBeGreaterThanOrEqual(4.5);
    const skip = app.page.getByRole('button', { name: 'Skip' });
    expect(await labelContrast(app.page.locator('[data-testid^="onboarding-slide-"]'), skip.getByText('Skip'))).toBeGreaterThanOrEqual(4.5);
    for (let i = 0; i < 3; i++) await app.page.getByRole('button', { name: /^Next/ }).click();
    const dots = await app.page.$$eval('[data-testid^="column-dot-"]', (els) => els.map((e) => getComputedStyle(e).backgroundColor));
    expect(dots[2]).toBe('rgb(160, 0, 0)');
    await app.page.getByRole('button', { name: 'Previous step' }).click();
    await app.page.getByRole('button', { name: 'Previous step' }).click();
    await app.page.getByRole('button', { name: 'Previous step' }).click();
    await app.page.getByRole('button', { name: 'Skip' }).click();
    await waitForPath(app.page, '/login');
    expect(await storageItem(app.page, 'onboarding-version')).toBe('1');
    await app.close();
  });
});

const FEED = '/web/announcements.json';
const news = (id: string, extra: Record<string, unknown> = {}) => ({ id, title: `Title ${id}`, body: `Body of ${id}`, ...extra });

async function setFeed(value: unknown) {
  const res = await fetch(`${STANDIN_URL}/__control/announcements`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ value }),
  });
  if (!res.ok) throw new Error(`feed: ${res.status}`);
}

/** Loads the page again in the same profile and waits until its feed request has been answered. */
async function restart(page: Page) {
  const before = (await standin.requests(FEED)).length;
  await page.reload();
  await expect.poll(async () => (await standin.requests(FEED)).length, { timeout: 10000 }).toBe(before + 1);
  await page.waitForTimeout(500);
}

const sheet = (page: Page) => page.getByTestId('announcement');

describe('announcements across starts of one profile', () => {
  it('a new device marks the feed seen; a later one shows once, with its paragraphs, and never again', async () => {
    await setFeed([news('old-1'), news('old-2')]);
    const app = await openApp(b.browser, { path: '/login' });
    await expect.poll(() => storageItem(app.page, 'announcements-initialised')).toBe('1');
    expect(JSON.parse((await storageItem(app.page, 'announcements-seen'))!)).toEqual(['old-1', 'old-2']);
    expect(await sheet(app.page).count()).toBe(0);
    const asked = await standin.requests(FEED);
    expect(asked).toHaveLength(1);

    await setFeed([news('old-1'), news('new-1', { body: 'First paragraph.\r\n\r\nSecond paragraph.', icon: '🎉', cta_url: 'mailto:x@y.example' }), news('new-2')]);
    await restart(app.page);
    await sheet(app.page).waitFor();
    expect(await sheet(app.page).innerText()).toContain('First paragraph.\n\nSecond paragraph.');
    // A mailto address is not kept: the button reads "OK" and there is no "Plus tard".
    expect(await sheet(app.page).getByRole('button').allInnerTexts()).toEqual(['OK']);
    await app.page.screenshot({ path: join(SHOTS, 'announcement.png') });
    // A press on the backdrop does nothing.
    await app.page.mouse.click(640, 40);
    await app.page.waitForTimeout(300);
    expect(await sheet(app.page).count()).toBe(1);
    await sheet(app.page).getByRole('button', { name: 'OK' }).click();
    await expect.poll(async () => JSON.parse((await storageItem(app.page, 'announcements-seen'))!)).toContain('new-1');

    await restart(app.page);
    await sheet(app.page).getByText('Title new-2').waitFor();
    await app.page.keyboard.press('Escape');
    await expect.poll(() => sheet(app.page).count()).toBe(0);
    await restart(app.page);
    expect(await sheet(app.page).count()).toBe(0);
    await app.close();
  });

  it('a link offers "En savoir plus" and "Plus tard"; the first closes the sheet and opens the address', async () => {
    await setFeed([news('seed')]);
    const app = await openApp(b.browser, { path: '/login', shell: true, storage: { 'announcements-initialised': '1', 'announcements-seen': '["seed"]' } });
    await setFeed([news('seed'), news('link', { cta_url: 'https://orvel.example/news' })]);
    await restart(app.page);
    expect(await sheet(app.page).getByRole('button').allInnerTexts()).toEqual(['En savoir plus', 'Plus tard']);
    await sheet(app.page).getByRole('button', { name: 'En savoir plus' }).click();
    await expect.poll(() => app.openedUrls()).toEqual(['https://orvel.example/news']);
    expect(await sheet(app.page).count()).toBe(0);
    await app.close();
  });

  it.each([
    { name: 'served as text/plain', fault: { path: FEED, contentType: 'text/plain' }, shown: false },
    { name: 'served without a content type', fault: { path: FEED, contentType: '' }, shown: false },
    { name: 'invalid JSON under a JSON type', fault: { path: FEED, status: 200, body: '[{"id":"x",', contentType: 'application/json' }, shown: false },
    { name: 'JSON in capitals with a charset', fault: { path: FEED, contentType: 'APPLICATION/JSON; charset=utf-8' }, shown: true },
    { name: 'without a length header or chunks', fault: { path: FEED, framing: 'none' as const }, shown: true },
    { name: 'in chunks', fault: { path: FEED, framing: 'chunked' as const }, shown: true },
    { name: 'with a length header', fault: { path: FEED, framing: 'length' as const }, shown: true },
    { name: 'a failing status', fault: { path: FEED, status: 503 }, shown: false },
  ])('a feed $name: shown $shown', async ({ fault, shown }) => {
    await setFeed([news('seed'), news('fresh')]);
    const app = await openApp(b.browser, { path: '/login', storage: { 'announcements-initialised': '1', 'announcements-seen': '["seed"]' } });
    await sheet(app.page).waitFor();
    await sheet(app.page).getByRole('button', { name: 'OK' }).click();
    await setFeed([news('seed'), news('fresh'), news('third')]);
    await standin.fault(fault);
    await restart(app.page);
    expect(await sheet(app.page).count()).toBe(shown ? 1 : 0);
    await app.close();
  });

  it.each([
    { name: 'a declared length over 204800 bytes', framing: 'length' as const },
    { name: 'a text over 204800 units', framing: 'chunked' as const },
  ])('$name is refused', async ({ framing }) => {
    const padding = 'x'.repeat(205000);
    await setFeed([news('seed'), news('big', { date: padding })]);
    const app = await openApp(b.browser, { path: '/login', storage: { 'announcements-initialised': '1', 'announcements-seen': '["seed"]' } });
    await standin.fault({ path: FEED, framing });
    await restart(app.page);
    expect(await sheet(app.page).count()).toBe(0);
    await app.close();
  });
});
