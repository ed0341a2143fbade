// How the board's cost grows with its cards: a project of 2,000 cards against one of 200, each card
// with labels and a checklist. Measured in Chromium: from the end of the last column answer to the
// first complete render, and paging through every page (total time and the longest frame).
// Run by hand after a web build: npx tsx e2e/bench/board-bench.ts
import { startStandin } from '../../testing/standin/server';
import { startSpaServer } from '../support/global-setup';
import { ALICE, CHROMIUM_ARGS, authRecord, sessionFor } from '../support/browser';
import { chromium } from 'playwright-core';
import { resolve } from 'node:path';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const API_PORT = Number(process.env.BENCH_API_PORT || 18797);
const APP_PORT = Number(process.env.BENCH_APP_PORT || 18790);
const API = `http://127.0.0.1:${API_PORT}`;
const RUNS = Number(process.env.BENCH_RUNS || 3);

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

// Runs in the page: marks the first render whose tab counts add up to the expected total. Kept as
// text so that no helper of the script's compiler leaks into the page.
const WATCH_RENDER = `
(function (total) {
  var w = window;
  w.__bench = { total: total, renderedAt: null };
  function check() {
    if (w.__bench.renderedAt !== null || w.__bench.pending) return;
    var sum = 0;
    document.querySelectorAll('[data-testid="tab-count"]').forEach(function (e) { sum += Number(e.innerText) || 0; });
    if (sum === total && document.querySelector('[data-testid^="tile-"]')) {
      w.__bench.pending = true;
      requestAnimationFrame(function () { w.__bench.renderedAt = performance.now(); });
    }
  }
  new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true });
})`;

async function measure(browser: import('playwright-core').Browser, session: any, project: any, total: number, pages: number) {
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
  await page.goto(`http://127.0.0.1:${APP_PORT}/tasks`);
  try {
    await page.waitForFunction(() => (window as any).__bench?.renderedAt !== null, null, { timeout: 60000 });
  } catch (e) {
    await page.screenshot({ path: '/tmp/bench-timeout.png' });
    console.log('no complete render; screenshot in /tmp/bench-timeout.png');
    throw e;
  }
  // Two loads run at mount (project and focus); the one measured is the last whose answers
  // all arrived before the render.
  const render = await page.evaluate(() => {
    const done = (window as any).__bench.renderedAt as number;
    const ends = performance
      .getEntriesByType('resource')
      .filter((e) => /\/api\/columns\/[^/]+\/cards$/.test(new URL(e.name).pathname))
      .map((e) => (e as PerformanceResourceTiming).responseEnd)
      .filter((t) => t <= done);
    return done - Math.max(...ends);
  });
  // Paging: press each tab in turn and let the page settle; record every frame meanwhile.
  await page.evaluate(`(function () {
    var w = window; w.__frames = []; w.__long = []; var last = performance.now();
    new PerformanceObserver(function (l) { l.getEntries().forEach(function (e) { w.__long.push(Math.round(e.duration)); }); }).observe({ type: 'longtask' });
    function tick(t) { w.__frames.push(t - last); last = t; if (!w.__stopFrames) requestAnimationFrame(tick); }
    requestAnimationFrame(tick);
  })()`);
  const tabs = page.locator('[role="tab"][data-testid^="tab-"]');
  const t0 = Date.now();
  for (let i = 0; i < pages; i++) {
    await tabs.nth(i).click();
    await page.waitForTimeout(450);
  }
  const pagingMs = Date.now() - t0;
  const frames = await page.evaluate(() => {
    const w = window as any;
    w.__stopFrames = true;
    return { frames: w.__frames.slice(1) as number[], long: w.__long as number[] };
  });
  await context.close();
  return {
    render,
    pagingMs,
    maxFrame: Math.max(...frames.frames),
    over100: frames.frames.filter((f) => f > 100).length,
    longestTask: Math.max(0, ...frames.long),
  };
}

async function main() {
  const standin = await startStandin({ port: API_PORT, seed: 'empty' });
  const spa = await startSpaServer(resolve('dist'), APP_PORT);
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
    const results: Record<string, { render: number[]; paging: number[]; maxFrame: number[]; over100: number[]; longestTask: number[] }> = {};
    for (const set of [small, large]) {
      const key = String(set.cards);
      results[key] = { render: [], paging: [], maxFrame: [], over100: [], longestTask: [] };
      for (let r = 0; r < RUNS; r++) {
        const m = await measure(browser, session, set.project, set.cards, set.pages);
        results[key].render.push(Math.round(m.render));
        results[key].paging.push(m.pagingMs);
        results[key].maxFrame.push(Math.round(m.maxFrame));
        results[key].over100.push(m.over100);
        results[key].longestTask.push(m.longestTask);
      }
    }
    const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    for (const [k, v] of Object.entries(results)) {
      console.log(
        `${k} cards: render after last answer ${v.render.join('/')} ms (median ${median(v.render)}), ` +
          `paging ${v.paging.join('/')} ms, longest frame ${v.maxFrame.join('/')} ms, frames over 100 ms ${v.over100.join('/')}, ` +
          `longest script task while paging ${v.longestTask.join('/')} ms`,
      );
    }
    console.log(`render ratio 2000/200: ${(median(results['2000'].render) / Math.max(1, median(results['200'].render))).toFixed(2)}`);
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
