// What typing costs the real shell window: under a private X server, signed in on one card's sheet,
// 54 characters typed by xdotool with 60 ms between keys into the title, the description and a
// comment. For each: the web process's CPU seconds per key (from /proc/<pid>/stat, counted from the
// first key until the process is at rest again, the idle rate taken off), and how long after the
// last key sent the process came to rest (the keys all drawn). Before that, the web process's share
// of a core over 10 s with the title's field focused and nothing typed.
// Run by hand after building the shell: npx tsx e2e/bench/shell-typing-bench.ts
// (ORVEL_SHELL_BINARY another shell; BENCH_RUNS rounds, 2 by default).
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStandin } from '../../testing/standin/server';
import { ALICE, STANDIN_URL } from '../support/browser';
import { standin } from '../support/standin';
import { Profile, SHELL, cpuSeconds, quiet, sleep, startX, stopShell, webProcess } from '../shell-helpers';
import { openCard, signedInWindow, xdotool } from '../shell-typing-helpers';

const RUNS = Number(process.env.BENCH_RUNS || 2);
const TEXT = 'Typing into a field should cost the page almost nothing'.slice(0, 54);
const CARD = 'c16';
const IDLE_S = 10;

// Where the demo card's fields are in the 1280x800 window.
const FIELDS = [
  { name: 'card title', at: [200, 77] },
  { name: 'description editor', at: [200, 231] },
  { name: 'comment draft', at: [300, 585] },
];

async function main() {
  const server = await startStandin({ port: Number(new URL(STANDIN_URL).port), seed: 'demo' });
  const x = await startX();
  const shots = mkdtempSync(join(tmpdir(), 'orvel-shell-bench-'));
  const rows = new Map<string, { perKey: number; gross: number; lag: number }[]>();
  const idle: number[] = [];
  const uiIdle: number[] = [];
  try {
    for (let r = 0; r < RUNS; r++) {
      await standin.reset('demo');
      const profile = new Profile();
      const env = profile.env(x.display);
      const shell = await signedInWindow(profile, env, shots, ALICE);
      try {
        const web = webProcess(shell);
        for (const f of FIELDS) {
          await openCard(env, shots, CARD);
          xdotool(env, 'mousemove', String(f.at[0]), String(f.at[1]), 'click', '1');
          await sleep(1500);
          await quiet(web);
          if (f.name === 'card title') {
            const a = cpuSeconds(web);
            const u = cpuSeconds(shell.pid!);
            await sleep(IDLE_S * 1000);
            idle.push(((cpuSeconds(web) - a) / IDLE_S) * 100);
            uiIdle.push(((cpuSeconds(shell.pid!) - u) / IDLE_S) * 100);
          }
          // The rest rate of this process now, to take off the typing's count.
          const r0 = cpuSeconds(web);
          await sleep(3000);
          const rest = (cpuSeconds(web) - r0) / 3;
          const t0 = Date.now();
          const c0 = cpuSeconds(web);
          xdotool(env, 'type', '--delay', '60', TEXT);
          const sent = Date.now();
          const done = await quiet(web, Math.max(0.05, rest * 2));
          const spent = cpuSeconds(web) - c0;
          const elapsed = (done - t0) / 1000;
          rows.set(f.name, [
            ...(rows.get(f.name) ?? []),
            { gross: spent / TEXT.length, perKey: (spent - rest * elapsed) / TEXT.length, lag: Math.max(0, done - sent - 500) },
          ]);
          // Escape leaves the editor, then the sheet.
          xdotool(env, 'key', 'Escape');
          await sleep(500);
          xdotool(env, 'key', 'Escape');
          await sleep(1000);
        }
      } finally {
        await stopShell(shell);
        profile.close();
      }
    }
    const f = (xs: number[], d = 1) => (xs.length > 1 ? `${Math.min(...xs).toFixed(d)}-${Math.max(...xs).toFixed(d)}` : xs[0].toFixed(d));
    console.log(`\n${SHELL}: ${TEXT.length} characters, 60 ms apart, ${RUNS} round(s)`);
    console.log(`focused title field, nothing typed, ${IDLE_S} s: web process ${f(idle)} % of a core (target under 2 %), UI process ${f(uiIdle)} %`);
    console.log('| field | before: CPU-s per key | web process CPU ms per key (idle taken off) | gross | at rest after the last key sent, ms |');
    console.log('|---|---|---|---|---|');
    for (const [name, ms] of rows) {
      console.log(`| ${name} | 0.10-0.17 | ${f(ms.map((m) => m.perKey * 1000))} | ${f(ms.map((m) => m.gross * 1000))} | ${f(ms.map((m) => m.lag), 0)} |`);
    }
    console.log(`screenshots: ${shots}`);
  } finally {
    x.stop();
    await server.close();
  }
}

void main().catch((e) => {
  console.error(e);
  process.exit(1);
});
