// The single-sign-on return in the real shell window, under a private X server.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BOB, STANDIN_URL } from './support/browser';
import { standin } from './support/standin';

const SHELL = resolve(process.env.ORVEL_SHELL_BINARY || 'desktop/build/orvel');
const HAVE_TOOLS = ['/usr/bin/Xvfb', '/usr/bin/xdotool', '/usr/bin/import', '/usr/bin/convert'].every((p) => existsSync(p));
const SKIP = !existsSync(SHELL)
  ? `the shell is not built (${SHELL} is missing; ./test.sh builds it before the end-to-end suites)`
  : !HAVE_TOOLS
    ? 'Xvfb, xdotool or ImageMagick is missing'
    : null;
if (SKIP) console.warn(`shell sign-in suite skipped: ${SKIP}`);

const LOGIN_OPENED = `${STANDIN_URL}/sso/login?app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback`;
const RED = '#A00000';
const ONBOARDING_TILE = '#FFF5F5';
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function until<T>(what: string, probe: () => T | Promise<T>, timeout = 15000): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

/** A private profile with a fake default handler that records every URL it is given. */
class Profile {
  root = mkdtempSync(join(tmpdir(), 'orvel-shell-e2e-'));
  opened = join(this.root, 'opened.txt');
  constructor() {
    for (const d of ['data', 'config', 'cache', 'run']) mkdirSync(join(this.root, d), { mode: 0o700 });
    mkdirSync(join(this.root, 'data/applications'));
    const recorder = join(this.root, 'record-url');
    writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.opened}'\n`);
    chmodSync(recorder, 0o755);
    const schemes = ['http', 'https', 'mailto'];
    writeFileSync(
      join(this.root, 'data/applications/orvel-e2e-handler.desktop'),
      `[Desktop Entry]\nType=Application\nName=Orvel e2e handler\nExec=${recorder} %u\nNoDisplay=true\n` +
        `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join('')}\n`,
    );
    writeFileSync(
      join(this.root, 'config/mimeapps.list'),
      `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=orvel-e2e-handler.desktop\n`).join('')}`,
    );
  }
  env(display: string): NodeJS.ProcessEnv {
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(this.root, 'data'),
      XDG_CONFIG_HOME: join(this.root, 'config'),
      XDG_CACHE_HOME: join(this.root, 'cache'),
      XDG_RUNTIME_DIR: join(this.root, 'run'),
      NO_AT_BRIDGE: '1',
      GDK_BACKEND: 'x11',
    };
    delete env.WAYLAND_DISPLAY;
    return env;
  }
  openedUrls(): string[] {
    return existsSync(this.opened) ? readFileSync(this.opened, 'utf8').split('\n').filter(Boolean) : [];
  }
  close() {
    rmSync(this.root, { recursive: true, force: true });
  }
}

let xvfb: ChildProcess | null = null;
let display = '';
const shots = mkdtempSync(join(tmpdir(), 'orvel-shell-shots-'));

function startShell(profile: Profile, args: string[] = []): ChildProcess & { output: string[] } {
  const child = spawn(SHELL, args, { env: profile.env(display), stdio: ['ignore', 'pipe', 'pipe'] }) as ChildProcess & {
    output: string[];
  };
  child.output = [];
  child.stdout?.on('data', (d) => child.output.push(String(d)));
  child.stderr?.on('data', (d) => child.output.push(String(d)));
  return child;
}

async function stopShell(child: ChildProcess) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

function run(cmd: string, args: string[], env: NodeJS.ProcessEnv) {
  return spawnSync(cmd, args, { env, encoding: 'utf8', timeout: 20000 });
}

async function windowId(env: NodeJS.ProcessEnv): Promise<string> {
  return until('the Orvel window', () => run('xdotool', ['search', '--onlyvisible', '--name', '^Orvel$'], env).stdout.split(/\s+/)[0]);
}

/** Screenshot of the whole screen, saved for the report. */
function screenshot(env: NodeJS.ProcessEnv, name: string): string {
  const file = join(shots, `${name}.png`);
  run('import', ['-window', 'root', file], env);
  return file;
}

/** Colours (#RRGGBB) of a vertical or horizontal line of pixels of a screenshot. */
function line(file: string, x: number, y: number, w: number, h: number): string[] {
  const out = spawnSync('/usr/bin/convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '+repage', 'txt:-'], { encoding: 'utf8' }).stdout;
  return out
    .split('\n')
    .map((l) => /#([0-9A-F]{6})/i.exec(l)?.[0]?.toUpperCase())
    .filter((c): c is string => !!c);
}

function pixel(file: string, x: number, y: number): string {
  return line(file, x, y, 1, 1)[0] ?? '';
}

/** The middle of the first run of at least `min` pixels of this colour along a column. */
function runOf(file: string, x: number, y0: number, h: number, color: string, min = 20): number | null {
  const col = line(file, x, y0, 1, h);
  let start = -1;
  for (let i = 0; i <= col.length; i++) {
    if (col[i] === color) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (i - start >= min) return y0 + Math.floor((start + i) / 2);
      start = -1;
    }
  }
  return null;
}

async function click(env: NodeJS.ProcessEnv, x: number, y: number) {
  run('xdotool', ['mousemove', String(x), String(y), 'click', '1'], env);
  await sleep(400);
}

/** Waits for the sign-in screen, passing the first-start slides when they show. */
async function reachSignIn(env: NodeJS.ProcessEnv, name: string): Promise<string> {
  await windowId(env);
  return until(
    'the sign-in screen',
    async () => {
      const shot = screenshot(env, name);
      // The gate is red too, but has no white button.
      if (pixel(shot, 8, 400) === RED && ssoButtonY(shot) !== null) return shot;
      // The first-run slides: their icon tile sits in the middle column; "Skip" is at the top right.
      if (runOf(shot, 640, 100, 250, ONBOARDING_TILE, 20) !== null) await click(env, 1240, 24);
      return null;
    },
    25000,
  );
}

/** Presses the single-sign-on button, the first white block in the middle column of the sign-in screen. */
function ssoButtonY(shot: string): number | null {
  return runOf(shot, 640, 180, 300, '#FFFFFF', 25);
}

async function pressSso(env: NodeJS.ProcessEnv, shot: string) {
  const y = ssoButtonY(shot);
  expect(y, 'the white single-sign-on button').not.toBeNull();
  await click(env, 640, y!);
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
        const shot = screenshot(env, name);
        last = pixel(shot, 8, 400);
        const theme = THEMES.find((t) => t.bg === last);
        // The tab bar: 56 px at the bottom of the 800 px window, under a one-pixel border, over the background.
        const bottom = line(shot, 8, 730, 1, 70);
        const border = bottom.indexOf(theme?.border ?? '-');
        return theme && border >= 0 && bottom.slice(border + 1).every((c) => c === theme.bg) ? shot : null;
      },
      20000,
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

describe.skipIf(!!SKIP)('the sign-in return in the real shell', () => {
  beforeAll(async () => {
    for (let n = 140; n < 200; n++) {
      if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) {
        display = `:${n}`;
        break;
      }
    }
    xvfb = spawn('Xvfb', [display, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    await until('the X server', () => existsSync(`/tmp/.X11-unix/X${display.slice(1)}`), 10000);
  });

  afterAll(async () => {
    xvfb?.kill('SIGTERM');
    console.info(`shell screenshots: ${shots}`);
  });

  it('reaches the window that started it, survives a restart, and a cold start signs in too', async () => {
    const profile = new Profile();
    const env = profile.env(display);
    const first = startShell(profile);
    try {
      const shot = await reachSignIn(env, '1-sign-in');
      await pressSso(env, shot);
      const opened = await until('the login page handed to the default handler', () => profile.openedUrls()[0]);
      expect(opened).toBe(LOGIN_OPENED);

      // The login page returns to orvel://callback; the browser starts a second process with it.
      const back = await standin.loginPageReturn(opened, BOB);
      const token = new URL(back).searchParams.get('token')!;
      const before = await lastSeq();
      const second = spawnSync(SHELL, [back], { env, encoding: 'utf8', timeout: 20000 });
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
    const again = startShell(profile);
    try {
      await windowId(env);
      await until('the restored session asking for the projects', async () =>
        (await bearerRequestsSince(before)).some((r) => r.pathname === '/api/projects'),
        20000,
      );
      await signedInScreen(env, '3-restarted');
    } finally {
      await stopShell(again);
      profile.close();
    }
  });

  it('a cold start with the returned URL signs in through the launch URL', async () => {
    const profile = new Profile();
    const env = profile.env(display);
    const first = startShell(profile);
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
    const cold = startShell(profile, [back]);
    try {
      await windowId(env);
      await until('the exchange of the launch URL token', async () => (await validationsAfter(token)) === 1, 20000);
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
