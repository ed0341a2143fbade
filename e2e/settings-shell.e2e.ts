// The newcomer's road in the real shell window: slides, sign-in, one announcement, dark theme, an access
// token copied, Korean, and the download page from the sign-in screen.
import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { BOB, STANDIN_URL } from './support/browser';
import { standin } from './support/standin';
import { SHOTS } from './settings-helpers';
import {
  Profile,
  SHELL,
  SHELL_SKIP,
  SHELL_WAIT,
  click,
  clipboardReader,
  pixel,
  run,
  runOf,
  screenshot,
  sleep,
  startShell,
  startX,
  stopShell,
  until,
  windowId,
} from './shell-helpers';

if (SHELL_SKIP) console.warn(`settings shell suite skipped: ${SHELL_SKIP}`);

const FEED = '/web/announcements.json';
const RED = '#A00000';
const TILE = '#FFF5F5';
const news = (id: string) => ({ id, title: `Nouveauté ${id}`, body: `Texte de ${id}` });

async function setFeed(value: unknown) {
  const res = await fetch(`${STANDIN_URL}/__control/announcements`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ value }),
  });
  if (!res.ok) throw new Error(`feed: ${res.status}`);
}

const feedRequests = async () => (await standin.requests(FEED)).length;

let x: { display: string; stop: () => void } | null = null;
beforeAll(async () => {
  if (!SHELL_SKIP) x = await startX();
});
afterAll(async () => {
  x?.stop();
  await standin.reset();
});
beforeEach(async () => {
  await standin.reset();
});

/** Starts the shell and waits until it has asked for the feed once more and drawn the result. */
async function start(env: NodeJS.ProcessEnv, args: string[] = []) {
  const before = await feedRequests();
  const child = startShell(env, args);
  await windowId(env);
  await until('the feed request', async () => (await feedRequests()) > before);
  await sleep(2000);
  return child;
}

/** The sheet's main button: a brand-red block in the lower half of the middle column, over the dimmed screen. */
function sheetButton(shot: string): number | null {
  return runOf(shot, 640, 450, 349, RED, 30);
}

describe.skipIf(!!SHELL_SKIP)('the real shell window', () => {
  it('shows an announcement once across two starts', async () => {
    const profile = new Profile();
    const env = profile.env(x!.display);
    await setFeed([news('a')]);
    // First start of this profile: the feed is taken as read, nothing shows.
    let shell = await start(env);
    try {
      await sleep(4000);
      const shot = screenshot(env, SHOTS, 'shell-1-first-start');
      expect(sheetButton(shot)).toBeNull();
    } finally {
      await stopShell(shell);
    }

    await setFeed([news('a'), news('b')]);
    shell = await start(env);
    try {
      let shot = '';
      const y = await until('the announcement sheet', () => sheetButton((shot = screenshot(env, SHOTS, 'shell-2-announcement'))));
      // The backdrop dims the slides behind the sheet.
      expect(pixel(shot, 640, 30)).not.toBe('#FAFAF8');
      await click(env, 640, y!, 1500);
      expect(sheetButton(screenshot(env, SHOTS, 'shell-3-closed'))).toBeNull();
    } finally {
      await stopShell(shell);
    }

    shell = await start(env);
    try {
      // Long enough for a sheet to have come, as it did at the start before.
      await sleep(4000);
      const shot = screenshot(env, SHOTS, 'shell-4-next-start');
      expect(sheetButton(shot)).toBeNull();
      expect(pixel(shot, 640, 30)).toBe('#FAFAF8');
    } finally {
      await stopShell(shell);
      profile.close();
    }
  }, 6 * SHELL_WAIT);

  it("walks a newcomer's road: slides, sign-in, an announcement, dark theme, a copied token, Korean, the download page", async () => {
    const profile = new Profile();
    const env = profile.env(x!.display);
    const readClipboard = clipboardReader(profile.root);
    let shell = await start(env);
    try {
      // The seven slides: six times "Next", then "Get Started" in the same place.
      let shot = '';
      await until('the first slide', () => runOf((shot = screenshot(env, SHOTS, 'road-1-onboarding')), 640, 100, 250, TILE, 20));
      const next = runOf(shot, 640, 650, 149, '#1A1A1A', 20);
      expect(next, 'the Next button').not.toBeNull();
      for (let i = 0; i < 6; i++) await click(env, 640, next!, 400);
      // Off the button: a hovered button is drawn a shade darker.
      run('xdotool', ['mousemove', '5', '5'], env);
      await sleep(300);
      shot = screenshot(env, SHOTS, 'road-2-last-slide');
      expect(pixel(shot, 450, next!)).toBe(RED);
      await click(env, 640, next!, 1500);

      // The sign-in screen: single sign-on through the stand-in's login page and the orvel:// return.
      const sso = await until('the sign-in screen', () => {
        const signIn = screenshot(env, SHOTS, 'road-3-sign-in');
        return pixel(signIn, 8, 400) === RED ? runOf(signIn, 640, 180, 400, '#FFFFFF', 25) : null;
      });
      await click(env, 640, sso);
      const opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
      const back = await standin.loginPageReturn(opened, BOB);
      const second = spawnSync(SHELL, [back], { env, encoding: 'utf8', timeout: 60000 });
      expect(second.status, second.stderr).toBe(0);
      await until('the signed-in screens', async () => (await standin.requests('/api/users/me/prefs', 'GET')).length > 0);
      await sleep(1500);
    } finally {
      await stopShell(shell);
    }

    // A new announcement is published: the next start shows it once.
    await setFeed([{ id: 'standin-welcome', title: 'x', body: 'x' }, news('road')]);
    shell = await start(env);
    try {
      const ok = await until('the announcement sheet', () => sheetButton(screenshot(env, SHOTS, 'road-4-announcement')));
      await click(env, 640, ok, 1000);

      // Profile tab, then the theme page: "Dark".
      // The tab bar may still be covered for a moment while the sheet fades out: press until the tab shows.
      await until(
        'the profile tab',
        async () => {
          await click(env, 1120, 770, 1500);
          return pixel(screenshot(env, SHOTS, 'road-5-profile'), 1128, 22) !== RED;
        },
        SHELL_WAIT,
      );
      await click(env, 640, 410, 1500);
      await click(env, 640, 188, 1500);
      await until('the dark theme', () => pixel(screenshot(env, SHOTS, 'road-6-dark'), 640, 600) === '#0F0F0E');
      const prefs = await standin.requests('/api/users/me/prefs', 'PATCH');
      expect(prefs.map((r) => r.json)).toEqual([{ theme: 'dark' }]);

      // Back, then the access tokens: issue the ingest token and copy it.
      await click(env, 38, 26, 1500);
      await click(env, 640, 514, 2000);
      await click(env, 640, 202, 2000);
      await until('the issued token', async () => (await standin.requests('/api/users/me/ingest-token', 'POST')).length === 1);
      // The token's row is drawn on surfaceAlt; its copy button is at the row's right end.
      const row = await until('the issued token row', () => runOf(screenshot(env, SHOTS, 'road-7-token'), 1100, 100, 250, '#242422', 20));
      await click(env, 1238, row, 800);
      screenshot(env, SHOTS, 'road-8-copied');
      // The reader needs a C compiler and GTK's headers, which the shell's own build needs too.
      expect(readClipboard, 'a clipboard reader built with cc and GTK').not.toBeNull();
      {
        const copied = readClipboard!(env);
        expect(copied, 'the clipboard').toBeTruthy();
        // The copied text is the token: the stand-in's ingest endpoint accepts it.
        const res = await fetch(`${STANDIN_URL}/api/ingest`, {
          method: 'POST',
          headers: { Authorization: `Bearer ${copied}`, 'Content-Type': 'application/json' },
          body: JSON.stringify({ title: 'from the e2e road' }),
        });
        expect(res.status).toBeLessThan(300);
      }

      // Back, then the language page: 한국어.
      await click(env, 38, 26, 1500);
      await click(env, 640, 358, 1500);
      await click(env, 640, 240, 1500);
      await until('the language sent', async () =>
        (await standin.requests('/api/users/me/prefs', 'PATCH')).some((r) => r.json?.language === 'ko'),
      );
      screenshot(env, SHOTS, 'road-9-korean');
    } finally {
      await stopShell(shell);
      profile.close();
    }

    // From the sign-in screen of a fresh profile: the download page with Linux x64 preselected.
    const visitor = new Profile();
    const venv = visitor.env(x!.display);
    shell = await start(venv);
    try {
      await until('the slides', () => runOf(screenshot(venv, SHOTS, 'road-10-slides'), 640, 100, 250, TILE, 20));
      await click(venv, 1240, 24, 1500);
      const link = await until('the sign-in screen', () => {
        const signIn = screenshot(venv, SHOTS, 'road-11-sign-in');
        if (pixel(signIn, 8, 400) !== RED) return null;
        // The download link is the text under the two sign-in buttons.
        const sso = runOf(signIn, 640, 180, 400, '#FFFFFF', 25);
        return sso === null ? null : sso + 94;
      });
      await click(venv, 640, link, 2500);
      // The APT block (#1A1A1A) shows only for a Linux selection.
      await until('the APT block', () => runOf(screenshot(venv, SHOTS, 'road-12-download'), 436, 400, 399, '#1A1A1A', 60));
      expect(await standin.requests('/download/orvel/latest.json', 'GET')).toHaveLength(1);
    } finally {
      await stopShell(shell);
      visitor.close();
    }
  }, 10 * SHELL_WAIT);
});
