// @vitest-environment node
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { startStandin } from './server';

const MAIN = fileURLToPath(new URL('./main.ts', import.meta.url).href);
const ROOT = fileURLToPath(new URL('../..', import.meta.url).href);

/**
 * Runs the command line until it has printed its whole greeting, then lets `whileUp` use its address before it
 * stops it; or until it exits by itself.
 */
function run(
  args: string[],
  whileUp: (url: string) => Promise<void> = async () => {},
): Promise<{ code: number | null; out: string; err: string }> {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--import', 'tsx', MAIN, ...args], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    let up = false;
    child.stdout.on('data', (d) => {
      out += d;
      // The greeting may arrive in several chunks; its last line is the AI provider's.
      const url = /listening at (http:\/\/\S+)/.exec(out)?.[1];
      if (up || !url || !/AI provider: .*\n/.test(out)) return;
      up = true;
      void whileUp(url).finally(() => child.kill('SIGTERM'));
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => resolve({ code, out, err }));
  });
}

describe('command line', () => {
  it('prints its loopback address and the demo sign-in', async () => {
    const r = await run(['--port', '0', '--seed', 'empty']);
    expect(r.out).toMatch(/listening at http:\/\/127\.0\.0\.1:\d+/);
    expect(r.out).toContain('alice@orvel.example / orvel-demo');
  });

  it('serves its control routes only with --control, and grants no page elsewhere loopback consent without it', async () => {
    const seen: Record<string, unknown>[] = [];
    const probe = (flag: string) => async (url: string) => {
      const preflight = await fetch(`${url}/api/auth/login`, {
        method: 'OPTIONS',
        headers: { Origin: 'https://elsewhere.example', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Private-Network': 'true' },
      });
      const login = await fetch(`${url}/__control/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: 'alice@orvel.example' }),
      });
      const log = await fetch(`${url}/__control/requests`);
      const reset = await fetch(`${url}/__control/reset`, { method: 'POST' });
      seen.push({ flag, consent: preflight.headers.get('access-control-allow-private-network'), login: login.status, log: log.status, reset: reset.status });
    };
    const demo = await run(['--port', '0', '--seed', 'demo'], probe('demo'));
    expect(demo.out).not.toContain('/__control/');
    await run(['--port', '0', '--seed', 'empty', '--control'], probe('--control'));
    expect(seen).toEqual([
      { flag: 'demo', consent: null, login: 404, log: 404, reset: 404 },
      { flag: '--control', consent: 'true', login: 200, log: 200, reset: 200 },
    ]);
  });

  it.each([
    ['a port already in use', 'busy', 1, /already in use/],
    ['an unknown seed', 'seed', 2, /unknown seed "full"/],
    ['a port that is no number', 'nan', 2, /invalid port/],
  ])('ends non-zero on %s', async (_n, kind, code, message) => {
    const busy = await startStandin({ port: 0, seed: 'empty' });
    const port = new URL(busy.url).port;
    const args = kind === 'busy' ? ['--port', port] : kind === 'seed' ? ['--port', '0', '--seed', 'full'] : ['--port', 'x'];
    const r = await run(args);
    await busy.close();
    expect(r.code).toBe(code);
    expect(r.err).toMatch(message);
  });
});
