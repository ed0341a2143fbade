// Typing in the real shell window: a signed-in window on one card's sheet, where its fields are on
// screen, and the CPU time of the window's web process.
import { spawnSync, type ChildProcess } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { STANDIN_URL } from './support/browser';
import { standin } from './support/standin';
import { Profile, SHELL, click, line, pixel, run, runOf, screenshot, sleep, startShell, until, windowId } from './shell-helpers';

export const RED = '#A00000';
const ONBOARDING_TILE = '#FFF5F5';

async function lastSeq(): Promise<number> {
  const all = (await standin.requests()) as unknown as { seq: number }[];
  return all.length ? all[all.length - 1].seq : 0;
}

/** Whether the stand-in has been asked for `path` (with a session) since request `seq`. */
export async function askedSince(seq: number, path: string | RegExp): Promise<boolean> {
  // A busy machine drops a connection now and then: the next probe asks again.
  const all = (await standin.requests().catch(() => [])) as unknown as { seq: number; authorization: string | null; pathname: string }[];
  return all.some((r) => r.seq > seq && r.authorization?.startsWith('Bearer ') && (typeof path === 'string' ? r.pathname === path : path.test(r.pathname)));
}

/** A window signed in as `email` through the single sign-on return, showing the signed-in tabs. */
export async function signedInWindow(profile: Profile, env: NodeJS.ProcessEnv, shots: string, email: string): Promise<ChildProcess> {
  const shell = startShell(env);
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
  // The sheet's red close pill at the top left, and its sections loaded.
  await until('the card sheet in the window', () => pixel(screenshot(env, shots, 'sheet'), 90, 23) === RED, 20000);
  await sleep(1500);
  return screenshot(env, shots, 'sheet');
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

/** The pids of the processes descending from `root`. */
function descendants(root: number): number[] {
  const parent = new Map<number, number>();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      parent.set(Number(d), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Ended meanwhile.
    }
  }
  const out: number[] = [];
  const walk = (p: number) => {
    for (const [c, pp] of parent) if (pp === p) out.push(c), walk(c);
  };
  walk(root);
  return out;
}

/** The window's web process (the one WebKit started for the page). */
export function webProcess(shell: ChildProcess): number {
  const pids = descendants(shell.pid!).filter((p) => {
    try {
      return readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('WebKitWebProcess');
    } catch {
      return false;
    }
  });
  if (pids.length !== 1) throw new Error(`web processes of the window: ${pids.join(', ') || 'none'}`);
  return pids[0];
}

const TICK = 1 / Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim() || 100);

/** CPU seconds (user and system) the process has used. */
export function cpuSeconds(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  // After the name: state is field 3, utime 14 and stime 15 of the whole line.
  return (Number(f[11]) + Number(f[12])) * TICK;
}

/** Waits until the process has used less than `rate` of a core over half a second; returns when that was. */
export async function quiet(pid: number, rate = 0.05, timeout = 30000): Promise<number> {
  const end = Date.now() + timeout;
  for (;;) {
    const a = cpuSeconds(pid);
    await sleep(500);
    if (cpuSeconds(pid) - a < rate * 0.5) return Date.now();
    if (Date.now() > end) throw new Error('the web process did not come to rest');
  }
}

export { STANDIN_URL };
