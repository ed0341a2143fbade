// The download page in Chromium against the stand-in's download host, with overridden user agents.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { STANDIN_URL, launchBrowser, openApp, waitForPath, type LaunchedBrowser } from './support/browser';
import { standin } from './support/standin';
import { SHOTS } from './settings-helpers';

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

const MANIFEST = '/download/orvel/latest.json';
const PACKAGES = 'https://packages.orvel.example';

async function setManifest(value: unknown) {
  const res = await fetch(`${STANDIN_URL}/__control/manifest`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ value }),
  });
  if (!res.ok) throw new Error(`manifest: ${res.status}`);
}

const file = (name: string) => ({ url: `https://dl.example/${name}`, version: '1.4.0' });
const FULL = {
  files: {
    windows_x64: file('w.exe'),
    macos_arm64: file('m-arm.dmg'),
    macos_x64: file('m-x64.dmg'),
    linux_x64_deb: file('l.deb'),
    linux_arm64_deb: file('l-arm.deb'),
    linux_x64_appimage: file('l.AppImage'),
    linux_arm64_appimage: file('l-arm.AppImage'),
  },
};

/** Makes the page see another platform: navigator's platform, user agent and, optionally, its architecture. */
function navigatorAs(platform: string, userAgent: string, architecture?: string): string {
  return `(() => {
    Object.defineProperty(Navigator.prototype, 'platform', { get: () => ${JSON.stringify(platform)} });
    Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => ${JSON.stringify(userAgent)} });
    Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => ${
      architecture === undefined
        ? 'undefined'
        : `({ getHighEntropyValues: async () => ({ architecture: ${JSON.stringify(architecture)} }) })`
    } });
  })();`;
}

async function pills(page: Page) {
  return page.$$eval('[data-testid="computer-card"] [aria-pressed]', (els) =>
    els.map((e) => ({ label: (e as HTMLElement).innerText.trim(), on: e.getAttribute('aria-pressed') === 'true', off: e.getAttribute('aria-disabled') === 'true' })),
  );
}

async function selected(page: Page): Promise<string | undefined> {
  await page.getByTestId('computer-card').waitFor();
  return (await pills(page)).find((p) => p.on)?.label;
}

describe('the download page', () => {
  it('opens from the sign-in screen with this Linux x64 browser preselected, and asks for the manifest afresh each visit', async () => {
    const app = await openApp(b.browser, { path: '/login', shell: true });
    await app.page.getByRole('link', { name: /Download the app/ }).click();
    await waitForPath(app.page, '/download');
    await expect.poll(() => selected(app.page)).toBe('Linux x64');
    await app.page.getByRole('button', { name: 'Download for Linux x64' }).waitFor();
    await app.page.getByText('v1.4.0', { exact: true }).waitFor();
    await app.page.getByRole('button', { name: 'AppImage' }).waitFor();
    expect(await app.page.getByTestId('apt-block').innerText()).toContain('arch=amd64');
    await app.page.screenshot({ path: join(SHOTS, 'download-linux.png'), fullPage: true });
    await app.page.getByRole('button', { name: 'Download for Linux x64' }).click();
    await app.page.getByRole('button', { name: 'AppImage' }).click();
    await app.page.getByRole('link', { name: 'Download on the App Store' }).click();
    await app.page.getByRole('link', { name: 'Get it on Google Play' }).click();
    await expect.poll(() => app.openedUrls()).toEqual([
      `${STANDIN_URL}/download/orvel/orvel_1.4.0_amd64.deb`,
      `${STANDIN_URL}/download/orvel/orvel_1.4.0_amd64.AppImage`,
      'https://apps.orvel.example/app-store',
      'https://apps.orvel.example/google-play',
    ]);
    await app.page.getByRole('link', { name: '← Back' }).click();
    await waitForPath(app.page, '/login');
    await app.page.getByRole('link', { name: /Download the app/ }).click();
    await app.page.getByTestId('computer-card').waitFor();
    expect(await standin.requests(MANIFEST, 'GET')).toHaveLength(2);
    await app.close();
  });

  it.each([
    { name: 'Windows', nav: ['Win32', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)'], want: 'Windows' },
    { name: 'a Mac without architecture data', nav: ['MacIntel', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)'], want: 'macOS (Apple Silicon)' },
    { name: 'a Mac reporting x86', nav: ['MacIntel', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'x86'], want: 'macOS (Intel)' },
    { name: 'an iPhone', nav: ['iPhone', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)'], want: 'macOS (Apple Silicon)' },
    { name: 'Android', nav: ['Linux armv8l', 'Mozilla/5.0 (Linux; Android 14; Pixel 8)'], want: 'Windows' },
    { name: 'Linux aarch64', nav: ['Linux aarch64', 'Mozilla/5.0 (X11; Linux aarch64)'], want: 'Linux ARM64' },
  ])('$name selects $want', async ({ nav, want }) => {
    await setManifest(FULL);
    const app = await openApp(b.browser, { path: '/download', initScript: navigatorAs(nav[0], nav[1], nav[2]) });
    await expect.poll(() => selected(app.page)).toBe(want);
    await app.page.getByRole('button', { name: `Download for ${want}` }).waitFor();
    const apt = app.page.getByTestId('apt-block');
    if (want === 'Linux ARM64') expect(await apt.innerText()).toContain('arch=arm64');
    else expect(await apt.count()).toBe(0);
    await app.close();
  });

  it('without a Windows build: the Windows pill is disabled and the page says so', async () => {
    const { windows_x64: _w, ...rest } = FULL.files;
    await setManifest({ files: { ...rest, linux_x64_deb: { version: '1.4.0' } } });
    const app = await openApp(b.browser, { path: '/download', initScript: navigatorAs('Win32', 'Mozilla/5.0 (Windows NT 10.0)') });
    await expect.poll(() => selected(app.page)).toBe('Windows');
    await app.page.getByText('Not available for this platform yet.').waitFor();
    const look = await pills(app.page);
    expect(look.filter((p) => p.off).map((p) => p.label)).toEqual(['Windows', 'Linux x64']);
    // A pressed disabled pill changes nothing; an entry without an address counts as missing.
    await app.page.getByText('Linux x64', { exact: true }).click({ force: true });
    expect(await selected(app.page)).toBe('Windows');
    await app.page.getByText('macOS (Intel)', { exact: true }).click();
    await app.page.getByRole('button', { name: 'Download for macOS (Intel)' }).waitFor();
    await app.close();
  });

  it('Linux x64 without its AppImage, and without its own build, still shows the APT lines', async () => {
    await setManifest({ files: { linux_arm64_deb: file('l-arm.deb') } });
    const app = await openApp(b.browser, { path: '/download' });
    await expect.poll(() => selected(app.page)).toBe('Linux x64');
    await app.page.getByText('Not available for this platform yet.').waitFor();
    expect(await app.page.getByRole('button', { name: 'AppImage' }).count()).toBe(0);
    await app.page.getByTestId('apt-block').waitFor();
    await app.page.getByText('Linux ARM64', { exact: true }).click();
    await app.page.getByRole('button', { name: 'Download for Linux ARM64' }).waitFor();
    expect(await app.page.getByRole('button', { name: 'AppImage' }).count()).toBe(0);
    await app.close();
  });

  it.each([
    { name: 'a refused status', fault: { path: MANIFEST, status: 500 } },
    { name: 'a body that is not JSON', fault: { path: MANIFEST, status: 200, body: '<html>', html: true } },
  ])('$name shows the error and keeps the phone card', async ({ fault }) => {
    await standin.fault(fault);
    const app = await openApp(b.browser, { path: '/download' });
    await app.page.getByText('The download list cannot be loaded right now.').waitFor();
    expect(await app.page.getByTestId('computer-card').count()).toBe(0);
    await app.page.getByRole('link', { name: 'Download on the App Store' }).waitFor();
    await app.close();
  });

  it('copies each APT line without "$ ", and the mark follows the line copied last for 2000 ms', async () => {
    const app = await openApp(b.browser, { path: '/download' });
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.page.url()).origin });
    const line = (n: number) => app.page.getByTestId(`apt-line-${n}`);
    await line(1).waitFor();
    // The marks are glyphs of the icon font: the copy mark, or the check on the line copied last.
    const marks = () =>
      app.page.$$eval('[data-testid^="apt-mark-"]', (els) => els.map((e) => (e.getAttribute('data-testid')!.endsWith('-copied') ? '✓' : '⧉')));
    expect(await marks()).toEqual(['⧉', '⧉', '⧉']);
    // Drawn with the icon font the app ships, which has the glyph (no installed text font has "⧉").
    const look = await line(1)
      .locator('[data-testid^="apt-mark-"]')
      .evaluate(async (el) => {
        const family = getComputedStyle(el).fontFamily;
        await document.fonts.ready;
        return { family, loaded: document.fonts.check(`14px ${family}`, el.textContent ?? ''), text: el.textContent ?? '' };
      });
    expect(look.family.toLowerCase()).toContain('feather');
    expect(look.loaded).toBe(true);
    expect(look.text.codePointAt(0)).toBeGreaterThanOrEqual(0xe000);
    // The page's timers run on a clock the test moves, so a slow machine cannot shorten the 2000 ms. An
    // installed clock still flows with real time until it is paused.
    await app.page.clock.install();
    await app.page.clock.pauseAt((await app.page.evaluate(() => Date.now())) + 5000);
    await line(2).click();
    expect(await app.page.evaluate(() => navigator.clipboard.readText())).toBe(
      `echo "deb [arch=amd64 signed-by=/etc/apt/keyrings/marrowvale.gpg] ${PACKAGES} stable main" | sudo tee /etc/apt/sources.list.d/marrowvale.list`,
    );
    expect(await marks()).toEqual(['⧉', '✓', '⧉']);
    await app.page.clock.runFor(1000);
    await line(3).click();
    expect(await app.page.evaluate(() => navigator.clipboard.readText())).toBe('sudo apt update && sudo apt install orvel');
    expect(await marks()).toEqual(['⧉', '⧉', '✓']);
    await app.page.clock.runFor(1500);
    expect(await marks()).toEqual(['⧉', '⧉', '✓']);
    await app.page.clock.runFor(600);
    await expect.poll(marks, { timeout: 2000 }).toEqual(['⧉', '⧉', '⧉']);
    await line(1).click();
    expect(await app.page.evaluate(() => navigator.clipboard.readText())).toBe(
      `curl -fsSL ${PACKAGES}/KEY.gpg | sudo gpg --dearmor -o /etc/apt/keyrings/marrowvale.gpg`,
    );
    await app.close();
  });
});
