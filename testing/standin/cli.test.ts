// @vitest-environment node
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { startStandin } from './server';

const MAIN = fileURLToPath(new URL('./main.ts', import.meta.url).href);
const ROOT = fileURLToPath(new URL('../..', import.meta.url).href);

/** Runs the command line until it has printed its whole greeting (then stops it) or exits by itself. */
function run(args: string[]): Promise<{ code: number | null; out: string; err: string }> {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--import', 'tsx', MAIN, ...args], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      // The greeting may arrive in several chunks; its last line names the controls.
      if (out.includes('/__control/')) child.kill('SIGTERM');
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
