// The single-sign-on return in the real shell window, under a private X server.
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BOB, STANDIN_URL, sessionFor } from './support/browser';
import { standin } from './support/standin';
import { setAnnouncements } from '../testing/standin/control';
import {
  Profile,
  SHELL,
  SHELL_WAIT,
  click,
  line,
  pixel,
  runOf,
  screenshot,
  shellSkip,
  startShell,
  startX,
  stopShell,
  until,
  windowId,
} from './shell-helpers';

const SKIP = shellSkip({ tools: ['/usr/bin/convert'], hint: '; ./test.sh builds it before the end-to-end suites' });
if (SKIP) console.warn(`shell sign-in suite skipped: ${SKIP}`);

const LOGIN_OPENED = `${STANDIN_URL}/sso/login?app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback`;
const RED = '#A00000';
const ONBOARDING_TILE = '#FFF5F5';

let x: { display: string; stop: () => void } | null = null;
const shots = mkdtempSync(join(tmpdir(), 'orvel-shell-shots-'));

/** Waits for the sign-in screen, passing the first-start slides when they show. */
async function reachSignIn(env: NodeJS.ProcessEnv, name: string): Promise<string> {
  await windowId(env);
  return until(
    'the sign-in screen',
    async () => {
      const shot = screenshot(env, shots, name);
      // The gate is red too, but has no white button.
      if (pixel(shot, 8, 400) === RED && ssoButtonY(shot) !== null) return shot;
      // The first-run slides: their icon tile sits in the middle column; "Skip" is at the top right.
      if (runOf(shot, 640, 100, 250, ONBOARDING_TILE, 20) !== null) await click(env, 1240, 24, 400);
      return null;
    },
    SHELL_WAIT,
  );
}

/** Presses the single-sign-on button, the first white block in the middle column of the sign-in screen. */
function ssoButtonY(shot: string): number | null {
  return runOf(shot, 640, 180, 300, '#FFFFFF', 25);
}

async function pressSso(env: NodeJS.ProcessEnv, shot: string) {
  const y = ssoButtonY(shot);
  expect(y, 'the white single-sign-on button').not.toBeNull();
  await click(env, 640, y!, 400);
}

// The signed-in screens in either theme: the page's background, with the tab bar's top border near the bottom.
const THEMES = [
  { bg: '#FAFAF8', border: '#EBEBEB' },
  { bg: '#0F0F0E', border: '#2E2E2A' },
];
const CRASH_BG = '#0D0E14';

/** Waits until the window shows the signed-in tabs (not the gate, the sign-in screen or the crash screen). */
async function signedInScreen(env: NodeJS.ProcessEnv, name: string): Promise<string> {
  let last = '';
  try {
    return await until(
      'the signed-in screen',
      () => {
        const shot = screenshot(env, shots, name);
        last = pixel(shot, 8, 400);
        const theme = THEMES.find((t) => t.bg === last);
        // The tab bar: 56 px at the bottom of the 800 px window, under a one-pixel border, over the background.
        const bottom = line(shot, 8, 730, 1, 70);
        const border = bottom.indexOf(theme?.border ?? '-');
        return theme && border >= 0 && bottom.slice(border + 1).every((c) => c === theme.bg) ? shot : null;
      },
      SHELL_WAIT,
    );
  } catch (e) {
    throw new Error(`${(e as Error).message}: the window shows ${last === CRASH_BG ? 'the crash screen' : last === RED ? 'red (gate or sign-in)' : last}`);
  }
}

async function validationsAfter(token: string) {
  return standin.validations(token);
}

async function bearerRequestsSince(seq: number) {
  const all = (await standin.requests()) as unknown as { seq: number; authorization: string | null; pathname: string }[];
  return all.filter((r) => r.seq > seq && r.authorization?.startsWith('Bearer '));
}

async function lastSeq(): Promise<number> {
  const all = (await standin.requests()) as unknown as { seq: number }[];
  return all.length ? all[all.length - 1].seq : 0;
}

// Each case starts the window two or three times and waits on it: its bound is a sum of the waits' bounds.
describe.skipIf(!!SKIP)('the sign-in return in the real shell', { timeout: 6 * SHELL_WAIT }, () => {
  // The demo's feed publishes a note after its first read, which would lie over the signed-in screen at a restart.
  const quietFeed = () => setAnnouncements(STANDIN_URL, []);
  beforeAll(async () => {
    x = await startX();
    await quietFeed();
  });

  afterAll(async () => {
    x?.stop();
    console.info(`shell screenshots: ${shots}`);
  });

  it('reaches the window that started it, survives a restart, and a cold start signs in too', async () => {
    const profile = new Profile();
    const env = profile.env(x!.display);
    const first = startShell(env);
    try {
      const shot = await reachSignIn(env, '1-sign-in');
      await pressSso(env, shot);
      const opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
      expect(opened).toBe(LOGIN_OPENED);

      // The login page returns to orvel://callback; the browser starts a second process with it.
      const back = await standin.loginPageReturn(opened, BOB);
      const token = new URL(back).searchParams.get('token')!;
      const before = await lastSeq();
      const second = spawnSync(SHELL, [back], { env, encoding: 'utf8', timeout: 60000 });
      expect(second.status, second.stderr).toBe(0);
      expect(first.exitCode).toBeNull();

      await until('the exchange of the returned token', async () => (await validationsAfter(token)) === 1);
      // The tasks tab loads the projects with the new session, and the window shows the tabs.
      await until('the tasks tab asking for the projects', async () =>
        (await bearerRequestsSince(before)).some((r) => r.pathname === '/api/projects'),
      );
      await signedInScreen(env, '2-signed-in');
      expect(await validationsAfter(token)).toBe(1);
    } finally {
      await stopShell(first);
    }

    // A restart finds the session.
    const before = await lastSeq();
    const again = startShell(env);
    try {
      await windowId(env);
      await until('the restored session asking for the projects', async () =>
        (await bearerRequestsSince(before)).some((r) => r.pathname === '/api/projects'),
      );
      await signedInScreen(env, '3-restarted');
    } finally {
      await stopShell(again);
      profile.close();
    }
  });

  it('a card link handed to the signed-in window opens its card there', async () => {
    // Bob's cards of the demo world; the suite's other cases start from the empty one.
    await standin.reset('demo');
    await quietFeed();
    const bob = await sessionFor(BOB);
    const get = async (path: string) =>
      (await fetch(`${STANDIN_URL}${path}`, { headers: { Authorization: `Bearer ${bob.token}` } })).json();
    let cardId = '';
    for (const p of (await get('/api/projects')) as { id: string }[]) {
      for (const c of ((await get(`/api/projects/${p.id}`)) as { columns?: { id: string }[] }).columns ?? []) {
        const cards = (await get(`/api/columns/${c.id}/cards`)) as { id: string }[];
        if (cards.length) cardId = cards[0].id;
        if (cardId) break;
      }
      if (cardId) break;
    }
    expect(cardId, 'a card of Bob').not.toBe('');

    const profile = new Profile();
    const env = profile.env(x!.display);
    const first = startShell(env);
    try {
      await pressSso(env, await reachSignIn(env, '6-card-sign-in'));
      const opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
      const back = await standin.loginPageReturn(opened, BOB);
      expect(spawnSync(SHELL, [back], { env, encoding: 'utf8', timeout: 60000 }).status).toBe(0);
      const board = await signedInScreen(env, '7-card-board');
      // Where the sheet's red close pill will be, the board shows its project picker.
      expect(pixel(board, 90, 23)).not.toBe(RED);

      const before = await lastSeq();
      const link = spawnSync(SHELL, [`orvel://card/${cardId}`], { env, encoding: 'utf8', timeout: 60000 });
      expect(link.status, link.stderr).toBe(0);
      expect(first.exitCode).toBeNull();
      await until('the card asked for by the window', async () =>
        (await bearerRequestsSince(before)).some((r) => r.pathname === `/api/cards/${cardId}`),
      );
      await until('the card sheet in the window', () => pixel(screenshot(env, shots, '8-card-sheet'), 90, 23) === RED);
    } finally {
      await stopShell(first);
      profile.close();
      await standin.reset('empty');
      await quietFeed();
    }
  });

  it('a cold start with the returned URL signs in through the launch URL', async () => {
    const profile = new Profile();
    const env = profile.env(x!.display);
    const first = startShell(env);
    let opened = '';
    try {
      await pressSso(env, await reachSignIn(env, '4-cold-sign-in'));
      opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
    } finally {
      // The user closes the window while the browser shows the login page.
      await stopShell(first);
    }
    const back = await standin.loginPageReturn(opened, BOB);
    const token = new URL(back).searchParams.get('token')!;
    const before = await lastSeq();
    const cold = startShell(env, [back]);
    try {
      await windowId(env);
      await until('the exchange of the launch URL token', async () => (await validationsAfter(token)) === 1);
      await until('the tasks tab asking for the projects', async () =>
        (await bearerRequestsSince(before)).some((r) => r.pathname === '/api/projects'),
      );
      await signedInScreen(env, '5-cold-signed-in');
      expect(await validationsAfter(token)).toBe(1);
    } finally {
      await stopShell(cold);
      profile.close();
    }
  });
});
