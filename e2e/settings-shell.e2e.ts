// The newcomer's road in the real shell window: slides, sign-in, one announcement, dark theme, an access
// token copied, Korean, and the download page from the sign-in screen.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { BOB, STANDIN_URL } from './support/browser';
import { standin } from './support/standin';
import { SHOTS } from './settings-helpers';
import { darkColors, textOnTint } from '../lib/theme';
import {
  Profile,
  SHELL,
  SHELL_SKIP,
  SHELL_WAIT,
  click,
  clipboardReader,
  pixel,
  quiet,
  run,
  runOf,
  screenshot,
  settled,
  signature,
  startShell,
  startX,
  stopShell,
  until,
  webProcess,
  windowId,
} from './shell-helpers';

if (SHELL_SKIP) console.warn(`settings shell suite skipped: ${SHELL_SKIP}`);

const FEED = '/web/announcements.json';
const RED = '#A00000';
const TILE = '#FFF5F5';
// The avatar at the top of the profile page, in either theme.
// Bob's initials on his avatar's tint, in the shade the palette reads on it: the profile page is drawn dark here.
const AVATAR = textOnTint('#2563eb', darkColors).toUpperCase();
const news = (id: string) => ({ id, title: `Nouveauté ${id}`, body: `Texte de ${id}` });

async function setFeed(value: unknown) {
  const res = await fetch(`${STANDIN_URL}/__control/announcements`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ value }),
  });
  if (!res.ok) throw new Error(`feed: ${res.status}`);
}

const feedAnswers = async () => (await standin.requests(FEED)).filter((r) => r.status !== undefined).length;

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

/** Starts the shell and waits until the stand-in has answered its feed request; what the page draws is the caller's to wait on. */
async function start(env: NodeJS.ProcessEnv, args: string[] = []) {
  const before = await feedAnswers();
  const child = startShell(env, args);
  await windowId(env);
  await until('the feed answered', async () => (await feedAnswers()) > before);
  return child;
}

/**
 * The page once it has decided whether to show an announcement: drawn (the slides, or a sheet over them) after
 * the feed was answered, and its web process at rest since, so that a sheet on its way would be on screen.
 */
async function decided(env: NodeJS.ProcessEnv, shell: ReturnType<typeof startShell>, name: string): Promise<string> {
  await until('the page drawn', () => {
    const shot = screenshot(env, SHOTS, name);
    return runOf(shot, 640, 100, 250, TILE, 20) !== null || sheetButton(shot) !== null;
  });
  await quiet(webProcess(shell), 0.05, SHELL_WAIT);
  return screenshot(env, SHOTS, name);
}

/** The profile page (`on`) or one of its pages, drawn and still. */
function profilePage(env: NodeJS.ProcessEnv, on: boolean, what: string) {
  return settled(env, SHOTS, 'road-page', what, (s) => (pixel(s, 40, 104) === AVATAR) === on);
}

/** Whether the page's storage on disk holds `text` (the engine keeps the values as UTF-16). */
function stored(profile: Profile, text: string): boolean {
  const dirs = (d: string): string[] =>
    existsSync(d) ? readdirSync(d, { withFileTypes: true }).flatMap((e) => (e.isDirectory() ? [join(d, e.name), ...dirs(join(d, e.name))] : [])) : [];
  const needles = [Buffer.from(text, 'utf16le'), Buffer.from(text)];
  return dirs(join(profile.root, 'data'))
    .filter((d) => d.endsWith('/localstorage'))
    .some((d) => readdirSync(d).some((f) => {
      const bytes = readFileSync(join(d, f));
      return needles.some((n) => bytes.includes(n));
    }));
}

/** The sheet's main button: a brand-red block in the lower half of the middle column, over the dimmed screen (not the red splash). */
function sheetButton(shot: string): number | null {
  return pixel(shot, 640, 30) === RED ? null : runOf(shot, 640, 450, 349, RED, 30);
}

/** The announcement sheet once it has come in and holds still; its main button's row. */
async function sheetAtRest(env: NodeJS.ProcessEnv, name: string): Promise<{ shot: string; y: number }> {
  const shot = await settled(env, SHOTS, name, 'the announcement sheet', (s) => sheetButton(s) !== null);
  return { shot, y: sheetButton(shot)! };
}

describe.skipIf(!!SHELL_SKIP)('the real shell window', () => {
  it('shows an announcement once across two starts', async () => {
    const profile = new Profile();
    const env = profile.env(x!.display);
    await setFeed([news('a')]);
    // First start of this profile: the feed is taken as read, nothing shows.
    let shell = await start(env);
    try {
      const shot = await decided(env, shell, 'shell-1-first-start');
      expect(sheetButton(shot)).toBeNull();
    } finally {
      await stopShell(shell);
    }

    await setFeed([news('a'), news('b')]);
    shell = await start(env);
    try {
      const { shot, y } = await sheetAtRest(env, 'shell-2-announcement');
      // The backdrop dims the slides behind the sheet.
      expect(pixel(shot, 640, 30)).not.toBe('#FAFAF8');
      await click(env, 640, y);
      // The sheet and its backdrop gone.
      await until('the announcement sheet closed', () => {
        const closed = screenshot(env, SHOTS, 'shell-3-closed');
        return sheetButton(closed) === null && pixel(closed, 640, 30) === '#FAFAF8';
      });
    } finally {
      await stopShell(shell);
    }

    shell = await start(env);
    try {
      const shot = await decided(env, shell, 'shell-4-next-start');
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
      for (let i = 0; i < 6; i++) {
        const before = signature(shot);
        await click(env, 640, next!, 0);
        await until(`slide ${i + 2}`, () => signature((shot = screenshot(env, SHOTS, 'road-2-slide'))) !== before);
      }
      // Off the button: a hovered button is drawn a shade darker.
      run('xdotool', ['mousemove', '5', '5'], env);
      await until('the last slide', () => pixel(screenshot(env, SHOTS, 'road-2-last-slide'), 450, next!) === RED);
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
      // The next start finds the session where the page keeps it.
      await until('the session stored', () => stored(profile, BOB));
    } finally {
      await stopShell(shell);
    }

    // A new announcement is published: the next start shows it once.
    await setFeed([{ id: 'standin-welcome', title: 'x', body: 'x' }, news('road')]);
    shell = await start(env);
    try {
      const { y: ok } = await sheetAtRest(env, 'road-4-announcement');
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
      await click(env, 640, 410);
      await profilePage(env, false, 'the theme page');
      await click(env, 640, 188, 1500);
      await until('the dark theme', () => pixel(screenshot(env, SHOTS, 'road-6-dark'), 640, 600) === '#0F0F0E');
      const prefs = await standin.requests('/api/users/me/prefs', 'PATCH');
      expect(prefs.map((r) => r.json)).toEqual([{ theme: 'dark' }]);

      // Back, then the access tokens: issue the ingest token and copy it.
      await click(env, 38, 26);
      await profilePage(env, true, 'the profile page');
      await click(env, 640, 514);
      // The page asks the server whether each token exists before it draws its buttons for good.
      const answered = async (path: string) => (await standin.requests(path, 'GET')).some((r) => r.status !== undefined);
      await until('the token statuses', async () => (await answered('/api/users/me/ingest-token')) && (await answered('/api/users/me/api-token')));
      await profilePage(env, false, 'the access tokens page');
      await click(env, 640, 202, 2000);
      await until('the issued token', async () => (await standin.requests('/api/users/me/ingest-token', 'POST')).length === 1);
      // The token's row is drawn on surfaceAlt; its copy button is at the row's right end.
      const row = await until('the issued token row', () => runOf(screenshot(env, SHOTS, 'road-7-token'), 1100, 100, 250, '#242422', 20));
      // The reader needs a C compiler and GTK's headers, which the shell's own build needs too.
      expect(readClipboard, 'a clipboard reader built with cc and GTK').not.toBeNull();
      await click(env, 1238, row, 0);
      {
        const copied = await until('the copied token on the clipboard', () => readClipboard!(env));
        screenshot(env, SHOTS, 'road-8-copied');
        // The copied text is the token: the stand-in's ingest endpoint accepts it.
        const res = await fetch(`${STANDIN_URL}/api/ingest`, {
          method: 'POST',
          headers: { Authorization: `Bearer ${copied}`, 'Content-Type': 'application/json' },
          body: JSON.stringify({ title: 'from the e2e road' }),
        });
        expect(res.status).toBeLessThan(300);
      }

      // Back, then the language page: 한국어.
      await click(env, 38, 26);
      await profilePage(env, true, 'the profile page');
      await click(env, 640, 358);
      await profilePage(env, false, 'the language page');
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
