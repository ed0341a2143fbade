// Typing in the real shell window: a signed-in window on one card's sheet, where its fields are on
// screen.
import { spawnSync, type ChildProcess } from 'node:child_process';
import { STANDIN_URL } from './support/browser';
import { standin } from './support/standin';
import { Profile, SHELL, click, line, pixel, run, runOf, screenshot, settled, startShell, until, windowId } from './shell-helpers';

export const RED = '#A00000';
const ONBOARDING_TILE = '#FFF5F5';

async function lastSeq(): Promise<number> {
  const all = (await standin.requests()) as unknown as { seq: number }[];
  return all.length ? all[all.length - 1].seq : 0;
}

type Logged = { seq: number; authorization: string | null; pathname: string; status?: number };

/** Whether each of `paths` has been asked for with a session since request `seq` (and, with `answered`, answered). */
async function sinceEach(seq: number, paths: (string | RegExp)[], answered: boolean): Promise<boolean> {
  // A busy machine drops a connection now and then: the next probe asks again.
  const all = (await standin.requests().catch(() => [])) as unknown as Logged[];
  const hits = all.filter((r) => r.seq > seq && r.authorization?.startsWith('Bearer ') && (!answered || r.status !== undefined));
  return paths.every((p) => hits.some((r) => (typeof p === 'string' ? r.pathname === p : p.test(r.pathname))));
}

/** Whether the stand-in has been asked for `path` (with a session) since request `seq`. */
export function askedSince(seq: number, path: string | RegExp): Promise<boolean> {
  return sinceEach(seq, [path], false);
}

/**
 * A window signed in as `email` through the single sign-on return, showing the signed-in tabs; `windowEnv`
 * is the window's own (the later starts only hand their link over).
 */
export async function signedInWindow(profile: Profile, env: NodeJS.ProcessEnv, shots: string, email: string, windowEnv = env): Promise<ChildProcess> {
  const shell = startShell(windowEnv);
  await windowId(env);
  const shot = await until(
    'the sign-in screen',
    async () => {
      const s = screenshot(env, shots, 'sign-in');
      if (pixel(s, 8, 400) === RED && runOf(s, 640, 180, 300, '#FFFFFF', 25) !== null) return s;
      if (runOf(s, 640, 100, 250, ONBOARDING_TILE, 20) !== null) await click(env, 1240, 24, 400);
      return null;
    },
    30000,
  );
  await click(env, 640, runOf(shot, 640, 180, 300, '#FFFFFF', 25)!, 400);
  const opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
  const back = await standin.loginPageReturn(opened, email);
  const seq = await lastSeq();
  const r = spawnSync(SHELL, [back], { env, encoding: 'utf8', timeout: 20000 });
  if (r.status !== 0) throw new Error(`the return was not handed over: ${r.stderr}`);
  await until('the signed-in window asking for the projects', () => askedSince(seq, '/api/projects'), 30000);
  return shell;
}

/** Hands a card link to the running window and waits until its sheet is drawn. */
export async function openCard(env: NodeJS.ProcessEnv, shots: string, cardId: string): Promise<string> {
  const seq = await lastSeq();
  const link = spawnSync(SHELL, [`orvel://card/${cardId}`], { env, encoding: 'utf8', timeout: 20000 });
  if (link.status !== 0) throw new Error(`the card link was not handed over: ${link.stderr}`);
  await until('the card asked for by the window', () => askedSince(seq, `/api/cards/${cardId}`), 20000);
  // The sheet's red close pill at the top left.
  await until('the card sheet in the window', () => pixel(screenshot(env, shots, 'sheet'), 90, 23) === RED, 20000);
  // Its sections loaded: every load of this opening answered, and what they brought drawn (the sheet holds still).
  const loads = [`/api/cards/${cardId}`, `/api/cards/${cardId}/comments`, `/api/cards/${cardId}/activities`, /^\/api\/projects\/[^/]+$/, /^\/api\/projects\/[^/]+\/labels$/];
  await until("the sheet's loads answered", () => sinceEach(seq, loads, true), 30000);
  return settled(env, shots, 'sheet', 'the card sheet at rest', (s) => pixel(s, 90, 23) === RED, 30000);
}

/** The rows (top to bottom) of `x`'s column in which a run of `color` at least `min` pixels tall starts and ends. */
export function runsOf(file: string, x: number, y0: number, h: number, color: string, min: number): [number, number][] {
  const col = line(file, x, y0, 1, h);
  const out: [number, number][] = [];
  let start = -1;
  for (let i = 0; i <= col.length; i++) {
    if (col[i] === color) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (i - start >= min) out.push([y0 + start, y0 + i - 1]);
      start = -1;
    }
  }
  return out;
}

export function xdotool(env: NodeJS.ProcessEnv, ...args: string[]) {
  const r = run('xdotool', args, env);
  if (r.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${r.stderr}`);
}

export { STANDIN_URL };
