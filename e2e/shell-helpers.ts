// Driving the real shell window under a private X server: profiles, starts, screenshots, pixels, clicks, the
// CPU time of the window's web process, and the page read through the engine's remote inspector.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// The test shell that e2e/support/shell-build.ts built over this file's stand-in (or one given).
export const SHELL = resolve(process.env.ORVEL_SHELL_BINARY || process.env.ORVEL_E2E_SHELL || 'desktop/build/orvel_e2e');
const TOOLS = ['/usr/bin/Xvfb', '/usr/bin/xdpyinfo', '/usr/bin/xdotool', '/usr/bin/import'];

/** Why a shell suite cannot run here, or null; `hint` follows the missing-shell message. */
export function shellSkip({ tools = [], hint = '' }: { tools?: string[]; hint?: string } = {}): string | null {
  return !existsSync(SHELL)
    ? `the shell is not built (${SHELL} is missing${hint})`
    : ![...TOOLS, ...tools].every((p) => existsSync(p))
      ? 'Xvfb, xdpyinfo, xdotool or ImageMagick is missing'
      : null;
}
export const SHELL_SKIP = shellSkip();

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The bounds of the waits below are what only a hang reaches: on a busy machine the window's first page and each
// start of a shell process take tens of seconds.
export const SHELL_WAIT = 90000;

export async function until<T>(what: string, probe: () => T | Promise<T>, timeout = SHELL_WAIT): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

/** A private profile: its own data, configuration, cache and runtime folders, and a URL recorder as default handler. */
export class Profile {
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

export function run(cmd: string, args: string[], env: NodeJS.ProcessEnv) {
  return spawnSync(cmd, args, { env, encoding: 'utf8', timeout: 60000 });
}

/** Starts Xvfb on a display it chose free itself (-displayfd), and returns it with a stop function. */
export async function startX(): Promise<{ display: string; stop: () => void }> {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let told = '';
  xvfb.stdio[3]!.on('data', (chunk: Buffer) => (told += chunk.toString()));
  const n = await until('the X server', () => (/^\d+\n/.test(told) ? told.trim() : xvfb.exitCode !== null ? 'failed' : null), 30000);
  if (n === 'failed') throw new Error('Xvfb did not start');
  // On a loaded machine the first client of a display just handed over can still be refused, and a shell that
  // cannot open its display exits without a window: the suites start once the display answers.
  await until('the X server answering', () => spawnSync('xdpyinfo', ['-display', `:${n}`], { stdio: 'ignore' }).status === 0, 30000);
  return { display: `:${n}`, stop: () => void xvfb.kill('SIGTERM') };
}

export function startShell(env: NodeJS.ProcessEnv, args: string[] = []): ChildProcess {
  return spawn(SHELL, args, { env, stdio: 'ignore' });
}

/**
 * Ends a shell and waits until it has gone. A later start on the same profile would otherwise hand its URL to the
 * instance still ending and exit without a window; and a shell killed before it flushed loses its storage.
 */
export async function stopShell(child: ChildProcess) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(30000)]);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await ended;
  }
}

export async function windowId(env: NodeJS.ProcessEnv): Promise<string> {
  return until('the Orvel window', () => run('xdotool', ['search', '--onlyvisible', '--name', '^Orvel$'], env).stdout.split(/\s+/)[0]);
}

export function screenshot(env: NodeJS.ProcessEnv, dir: string, name: string): string {
  const file = join(dir, `${name}.png`);
  run('import', ['-window', 'root', '-crop', '1280x800+0+0', '+repage', file], env);
  return file;
}

/** Colours (#RRGGBB) of a line of pixels of a screenshot. */
export function line(file: string, x: number, y: number, w: number, h: number): string[] {
  const out = spawnSync('convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '+repage', 'txt:-'], { encoding: 'utf8' }).stdout;
  return out
    .split('\n')
    .map((l) => /#([0-9A-F]{6})/i.exec(l)?.[0]?.toUpperCase())
    .filter((c): c is string => !!c);
}

export function pixel(file: string, x: number, y: number): string {
  return line(file, x, y, 1, 1)[0] ?? '';
}

/** The middle of the first run of at least `min` pixels of this colour down a column. */
export function runOf(file: string, x: number, y0: number, h: number, color: string, min = 20): number | null {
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

/** The screenshot's pixels as one value: equal for equal pixels, whatever else the file holds (its dates). */
export function signature(file: string): string {
  return spawnSync('identify', ['-format', '%#', file], { encoding: 'utf8' }).stdout.trim();
}

/**
 * Waits until two screenshots in a row are the same and `ready` holds for the second; returns it. A blinking
 * caret only delays this: two shots taken in the same phase of its blink agree.
 */
export async function settled(
  env: NodeJS.ProcessEnv,
  dir: string,
  name: string,
  what: string,
  ready: (shot: string) => boolean = () => true,
  timeout = SHELL_WAIT,
): Promise<string> {
  let last = '';
  return until(
    what,
    () => {
      const shot = screenshot(env, dir, name);
      const now = signature(shot);
      const same = now !== '' && now === last;
      last = now;
      return same && ready(shot) ? shot : null;
    },
    timeout,
  );
}

export async function click(env: NodeJS.ProcessEnv, x: number, y: number, settle = 500) {
  run('xdotool', ['mousemove', String(x), String(y), 'click', '1'], env);
  await sleep(settle);
}

/** A small GTK program that prints the clipboard's text, built once; null when it cannot be built. */
export function clipboardReader(dir: string): ((env: NodeJS.ProcessEnv) => string | null) | null {
  const src = join(dir, 'clip.c');
  const bin = join(dir, 'clip');
  writeFileSync(
    src,
    '#include <gtk/gtk.h>\n#include <stdio.h>\nint main(int c, char **v) { gtk_init(&c, &v);\n' +
      '  gchar *t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));\n' +
      '  if (!t) return 1; fputs(t, stdout); return 0; }\n',
  );
  const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' }).stdout.trim().split(/\s+/);
  const built = spawnSync('cc', ['-o', bin, src, ...flags], { encoding: 'utf8' });
  if (built.status !== 0) return null;
  return (env) => {
    const r = spawnSync(bin, [], { env, encoding: 'utf8', timeout: 5000 });
    return r.status === 0 ? r.stdout : null;
  };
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

/** A loopback port free now, for a server the shell starts. */
export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => ok(port));
    });
  });
}

/** The environment that has the shell serve its page to the remote inspector on `port`. */
export const inspectorEnv = (env: NodeJS.ProcessEnv, port: number): NodeJS.ProcessEnv => ({ ...env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` });

interface Socket {
  on(event: 'message', listener: (data: Buffer) => void): void;
  on(event: 'open' | 'close', listener: () => void): void;
  on(event: 'error', listener: (e: Error) => void): void;
  send(data: string): void;
  close(): void;
}

// Node 20 has no WebSocket of its own: the one bundled with the browser driver the suites already use.
const WebSocketClient = createRequire(import.meta.url)('playwright-core/lib/utilsBundle').ws as new (url: string) => Socket;

/**
 * The window's page through WebKit's remote inspector (served when the shell starts with `inspectorEnv`):
 * script evaluated in the page, to read what the keyboard reached. The keys themselves come from XTEST.
 */
export class PageInspector {
  private next = 1;
  private target: string | null = null;
  private waiting = new Map<number, (reply: { result?: { result?: { value?: unknown }; wasThrown?: boolean }; error?: { message: string } }) => void>();

  private constructor(private socket: Socket) {
    socket.on('message', (data) => {
      const msg = JSON.parse(data.toString());
      // The page is a target of the inspected web view; a navigation to another process gives it a new one.
      if (msg.method === 'Target.targetCreated' && msg.params.targetInfo.type === 'page') this.target ??= msg.params.targetInfo.targetId;
      if (msg.method === 'Target.didCommitProvisionalTarget') this.target = msg.params.newTargetId;
      // The wrapper's own answer: only a refusal (no such target) says anything.
      if (msg.id !== undefined && msg.error) {
        this.waiting.get(msg.id)?.({ error: msg.error });
        this.waiting.delete(msg.id);
      }
      if (msg.method === 'Target.dispatchMessageFromTarget') {
        const reply = JSON.parse(msg.params.message);
        this.waiting.get(reply.id)?.(reply);
        this.waiting.delete(reply.id);
      }
    });
  }

  static async connect(port: number): Promise<PageInspector> {
    // The target list is a page whose buttons name each target's socket.
    const path = await until('the inspector serving the page', async () => {
      const page = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text(), () => '');
      return /'(\/socket\/\d+\/\d+\/WebPage)'/.exec(page)?.[1] ?? null;
    });
    const socket = new WebSocketClient(`ws://127.0.0.1:${port}${path}`);
    await new Promise<void>((ok, fail) => {
      socket.on('open', ok);
      socket.on('error', fail);
    });
    const inspector = new PageInspector(socket);
    await until('the page target', () => inspector.target, 30000);
    return inspector;
  }

  /** The value of `expression` (a JSON value) evaluated in the page. */
  evaluate<T>(expression: string): Promise<T> {
    const id = this.next++;
    const message = JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } });
    return new Promise<T>((ok, fail) => {
      this.waiting.set(id, (reply) => {
        if (reply.error || reply.result?.wasThrown) fail(new Error(`${expression}: ${reply.error?.message ?? JSON.stringify(reply.result?.result)}`));
        else ok(reply.result?.result?.value as T);
      });
      this.socket.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId: this.target, message } }));
    });
  }

  close(): void {
    this.socket.close();
  }
}
