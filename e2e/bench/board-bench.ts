// How the board's cost grows with its cards: a project of 2,000 cards against one of 200, each card
// with labels and a checklist. Measured in Chromium, at full speed and with the CPU slowed four
// times: from the last column answer of the load that is rendered to its first complete render, and
// every frame from that answer through paging all pages (the longest, and how many exceed 50 ms).
// Run by hand after a web build: npx tsx e2e/bench/board-bench.ts
// (BENCH_RUNS runs per case, 5 by default; BENCH_CPU the slowdowns, 1,4 by default; BENCH_TRACE=file.json records a Chromium trace of one run,
// the first of the large board at BENCH_TRACE_CPU's slowdown, 1 by default; BENCH_PROFILE=file.cpuprofile a
// JavaScript profile of that same run, which e2e/bench/profile-summary.ts reads).
import { startStandin } from '../../testing/standin/server';
import { startSpaServer } from '../support/global-setup';
import { ALICE, CHROMIUM_ARGS, authRecord, sessionFor } from '../support/browser';
import { chromium } from 'playwright-core';
import { resolve } from 'node:path';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const API_PORT = Number(process.env.BENCH_API_PORT || 18797);
const APP_PORT = Number(process.env.BENCH_APP_PORT || 18790);
const API = `http://127.0.0.1:${API_PORT}`;
const RUNS = Number(process.env.BENCH_RUNS || 5);

async function call(token: string, method: string, path: string, body?: unknown) {
  const res = await fetch(API + path, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

async function seedProject(token: string, name: string, cards: number) {
  const project = await call(token, 'POST', '/api/projects', { name });
  const columns = (project.columns as { id: string; type: string }[]).filter((c) => c.type !== 'gtd_trash');
  const labels = [];
  for (const [n, color] of [['Alpha', '#ef4444'], ['Beta', '#3b82f6'], ['Gamma', '#22c55e']]) {
    labels.push(await call(token, 'POST', `/api/projects/${project.id}/labels`, { name: n, color }));
  }
  const work: Promise<void>[] = [];
  for (let i = 0; i < cards; i++) {
    const column = columns[i % columns.length];
    work.push(
      (async () => {
        const card = await call(token, 'POST', `/api/columns/${column.id}/cards`, { title: `Card ${i + 1}` });
        await call(token, 'POST', `/api/cards/${card.id}/labels`, { labelId: labels[i % 3].id });
        await call(token, 'POST', `/api/cards/${card.id}/labels`, { labelId: labels[(i + 1) % 3].id });
        const cl = await call(token, 'POST', `/api/cards/${card.id}/checklists`, { title: 'Steps' });
        await call(token, 'POST', `/api/checklists/${cl.id}/items`, { text: 'one' });
        const item = await call(token, 'POST', `/api/checklists/${cl.id}/items`, { text: 'two' });
        await call(token, 'PATCH', `/api/items/${item.id}`, { is_done: 1 });
      })(),
    );
    if (work.length >= 32) await Promise.all(work.splice(0));
  }
  await Promise.all(work);
  return { project, pages: columns.length, cards };
}

// Runs in the page from its first script: marks the first render whose tab counts add up to the
// expected total, and records every animation frame and long task from the start. It reads the
// counts' text without laying the page out (innerText would force a layout inside the render it
// times). Kept as text so that no helper of the script's compiler leaks into the page.
const WATCH_RENDER = `
(function (total) {
  var w = window;
  w.__bench = { total: total, renderedAt: null, frames: [], long: [] };
  function check() {
    if (w.__bench.renderedAt !== null || w.__bench.pending) return;
    var sum = 0;
    document.querySelectorAll('[data-testid="tab-count"]').forEach(function (e) { sum += Number(e.textContent) || 0; });
    if (sum === total && document.querySelector('[data-testid^="tile-"]')) {
      w.__bench.pending = true;
      requestAnimationFrame(function () { w.__bench.renderedAt = performance.now(); });
    }
  }
  new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true });
  function tick(t) { w.__bench.frames.push(t); if (!w.__bench.stop) requestAnimationFrame(tick); }
  requestAnimationFrame(tick);
  try {
    new PerformanceObserver(function (l) {
      l.getEntries().forEach(function (e) { w.__bench.long.push([e.startTime, e.duration]); });
    }).observe({ type: 'longtask', buffered: true });
  } catch (e) {}
})`;

/**
 * Presses a tab as a person does: the pointer comes to rest on it, then the button goes down and
 * up 80 ms later. Playwright's click sends its eleven events at once, and a busy page takes them all
 * in one task, which no hand makes; BENCH_CLICK=1 presses with it all the same.
 */
async function press(page: import('playwright-core').Page, target: import('playwright-core').Locator) {
  if (process.env.BENCH_CLICK === '1') return target.click();
  const box = await target.boundingBox();
  if (!box) throw new Error('tab not on screen');
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForTimeout(150);
  await page.mouse.down();
  await page.waitForTimeout(80);
  await page.mouse.up();
}

interface Measure {
  /** From the last column answer of the load that was rendered to its first complete render. */
  render: number;
  /** How many loads of the columns ran before the render (one per column request round). */
  loads: number;
  pagingMs: number;
  /** Longest frame interval from that last answer through the paging of every page. */
  maxFrame: number;
  over50: number;
  longestTask: number;
}

async function measure(
  browser: import('playwright-core').Browser,
  session: any,
  project: any,
  total: number,
  pages: number,
  opts: { cpuSlowdown: number; tracePath?: string; profilePath?: string },
): Promise<Measure> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(
    ({ auth, proj }) => {
      localStorage.setItem('orvel-auth', auth);
      localStorage.setItem('orvel-project', proj);
      localStorage.setItem('onboarding-version', '1');
    },
    {
      auth: authRecord(session),
      proj: JSON.stringify({ state: { currentProjectId: project.id, currentProjectName: project.name }, version: 0 }),
    },
  );
  await context.addInitScript({ content: `${WATCH_RENDER}(${total});` });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (opts.cpuSlowdown > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: opts.cpuSlowdown });
  if (opts.tracePath) await browser.startTracing(page, { path: opts.tracePath, screenshots: false });
  if (opts.profilePath) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  await page.goto(`http://127.0.0.1:${APP_PORT}/tasks`);
  // Playwright compiles its own page script at the first locator call: made here, while the board
  // still waits for its columns, it is not timed as one of the board's frames during the paging.
  await page.locator('body').count();
  try {
    await page.waitForFunction(() => (window as any).__bench?.renderedAt !== null, null, { timeout: 120000 });
  } catch (e) {
    await page.screenshot({ path: '/tmp/bench-timeout.png' });
    console.log('no complete render; screenshot in /tmp/bench-timeout.png');
    throw e;
  }
  // The nth request of each column belongs to the nth load; the last answer of the rendered load
  // starts the clock.
  const timing = await page.evaluate(() => {
    const done = (window as any).__bench.renderedAt as number;
    const byColumn = new Map<string, number[]>();
    for (const e of performance.getEntriesByType('resource') as PerformanceResourceTiming[]) {
      const path = new URL(e.name).pathname;
      if (!/^\/api\/columns\/[^/]+\/cards$/.test(path)) continue;
      if (!byColumn.has(path)) byColumn.set(path, []);
      byColumn.get(path)!.push(e.responseEnd);
    }
    const rounds = Math.max(...[...byColumn.values()].map((v) => v.length));
    // The first round is the one the render shows: a later round that lands before the render
    // only repeats the same counts, and timing from it would measure the tail of the render.
    const firstRound = [...byColumn.values()].map((v) => v[0]);
    return { done, lastAnswer: Math.max(...firstRound), loads: rounds };
  });
  // Paging: press each tab in turn and let the page settle.
  const tabs = page.locator('[role="tab"][data-testid^="tab-"]');
  const t0 = Date.now();
  for (let i = 0; i < pages; i++) {
    await press(page, tabs.nth(i));
    await page.waitForTimeout(450);
  }
  const pagingMs = Date.now() - t0;
  const rec = await page.evaluate((from) => {
    const b = (window as any).__bench;
    b.stop = true;
    const frames = (b.frames as number[]).filter((t) => t >= from);
    const gaps = frames.slice(1).map((t, i) => t - frames[i]);
    const long = (b.long as [number, number][]).filter(([s, d]) => s + d >= from).map(([, d]) => d);
    return { gaps, long };
  }, timing.lastAnswer);
  if (opts.tracePath) await browser.stopTracing();
  if (opts.profilePath) writeFileSync(opts.profilePath, JSON.stringify((await cdp.send('Profiler.stop')).profile));
  await context.close();
  return {
    render: timing.done - timing.lastAnswer,
    loads: timing.loads,
    pagingMs,
    maxFrame: Math.max(...rec.gaps),
    over50: rec.gaps.filter((f) => f > 50).length,
    longestTask: Math.round(Math.max(0, ...rec.long)),
  };
}

async function main() {
  const standin = await startStandin({ port: API_PORT, seed: 'empty' });
  const spa = await startSpaServer(resolve(process.env.ORVEL_DIST_DIR || 'dist'), APP_PORT, standin.url);
  const profile = mkdtempSync(join(tmpdir(), 'orvel-bench-'));
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  try {
    const loginRes = await fetch(`${API}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: ALICE, password: 'orvel-demo' }),
    });
    const login = await loginRes.json();
    const session = { token: login.accessToken, refreshToken: login.refreshToken, serverUrl: API, user: login.user };
    void sessionFor;
    const t = Date.now();
    const small = await seedProject(session.token, 'Bench 200', 200);
    const large = await seedProject(session.token, 'Bench 2000', 2000);
    console.log(`seeded in ${Date.now() - t} ms`);
    type Row = { render: number[]; loads: number[]; paging: number[]; maxFrame: number[]; over50: number[]; longestTask: number[] };
    const results: Record<string, Row> = {};
    const tracePath = process.env.BENCH_TRACE;
    const traceCpu = Number(process.env.BENCH_TRACE_CPU || 1);
    const jsProfile = process.env.BENCH_PROFILE;
    const slowdowns = (process.env.BENCH_CPU || '1,4').split(',').map(Number);
    for (const cpuSlowdown of slowdowns) {
      for (const set of [small, large]) {
        const key = `${set.cards} cards, CPU ${cpuSlowdown}x`;
        const row: Row = (results[key] = { render: [], loads: [], paging: [], maxFrame: [], over50: [], longestTask: [] });
        for (let r = 0; r < RUNS; r++) {
          // One trace, of the first run of the large board at the chosen slowdown, to check these figures against.
          const trace = tracePath && cpuSlowdown === traceCpu && set === large && r === 0 ? tracePath : undefined;
          const profilePath = jsProfile && cpuSlowdown === traceCpu && set === large && r === 0 ? jsProfile : undefined;
          const m = await measure(browser, session, set.project, set.cards, set.pages, { cpuSlowdown, tracePath: trace, profilePath });
          row.render.push(Math.round(m.render));
          row.loads.push(m.loads);
          row.paging.push(m.pagingMs);
          row.maxFrame.push(Math.round(m.maxFrame));
          row.over50.push(m.over50);
          row.longestTask.push(m.longestTask);
        }
      }
    }
    const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    for (const [k, v] of Object.entries(results)) {
      console.log(
        `${k}: loads at mount ${v.loads.join('/')}, render after last answer ${v.render.join('/')} ms (median ${median(v.render)}), ` +
          `paging ${v.paging.join('/')} ms, longest frame from the last answer through paging ${v.maxFrame.join('/')} ms, ` +
          `frames over 50 ms ${v.over50.join('/')}, longest task ${v.longestTask.join('/')} ms`,
      );
    }
    for (const cpu of slowdowns) {
      const ratio = median(results[`2000 cards, CPU ${cpu}x`].render) / Math.max(1, median(results[`200 cards, CPU ${cpu}x`].render));
      console.log(`render ratio 2000/200 at CPU ${cpu}x: ${ratio.toFixed(2)}`);
    }
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
    spa.closeAllConnections();
    await new Promise<void>((ok) => spa.close(() => ok()));
    await standin.close();
  }
}

void main().catch((e) => {
  console.error(e);
  process.exit(1);
});
