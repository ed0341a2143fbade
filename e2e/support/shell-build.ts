// Runs before each file that drives the real shell window, after per-file.ts: builds the test shell over this
// file's stand-in address (desktop/build/orvel_e2e). Without a configured shell build the suite reports skipped.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const build = resolve(process.env.ORVEL_SHELL_BUILD_DIR || 'desktop/build');
if (!process.env.ORVEL_SHELL_BINARY && existsSync(join(build, 'CMakeCache.txt'))) {
  const address = join(build, 'e2e-standin.txt');
  const url = process.env.ORVEL_E2E_STANDIN_URL!;
  // Written only when it changes: the build redoes the asset table when this file is newer.
  if (!existsSync(address) || readFileSync(address, 'utf8') !== url) writeFileSync(address, url);
  const made = spawnSync('cmake', ['--build', build, '--target', 'orvel_e2e', '-j4'], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`building the test shell failed:\n${made.stdout}\n${made.stderr}`);
  process.env.ORVEL_E2E_SHELL = join(build, 'orvel_e2e');
}
