// How the notification centre and the project list grow: 1,000 notifications and 200 projects in
// 20 organisations against a tenth of each. Measured in Chromium:
// - notification centre: from the press on its tab to the first frame with the rows drawn;
// - one swipe: a 260 px mouse drag over a row and its release (archive, spring back, list update):
//   the longest frame interval seen by requestAnimationFrame from the press until 800 ms after
//   the release, and the longest main-thread task in that span (Long Tasks API);
// - project list: from the press on the board's project button to the first frame with the rows.
// Run by hand after a web build: npx tsx e2e/bench/projects-bench.ts
// BENCH_TRACE=1 also records a Chromium performance trace of one large run's swipe and prints the
// main-thread tasks and frame intervals found in it, to check the page's own figures.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { startStandin } from '../../testing/standin/server';
import { seedProjectsBench } from '../../testing/standin/projectsBenchSeed';
import { startSpaServer } from '../support/global-setup';
import { ALICE, CHROMIUM_ARGS, authRecord } from '../support/browser';

const API_PORT = Number(process.env.BENCH_API_PORT || process.env.ORVEL_TEST_STANDIN_PORT || 18797);
const APP_PORT = Number(process.env.BENCH_APP_PORT || process.env.ORVEL_TEST_APP_PORT || 18790);
const API = `http://127.0.0.1:${API_PORT}`;
const RUNS = Number(process.env.BENCH_RUNS || 3);
const TRACE = process.env.BENCH_TRACE === '1';

const SIZES = [
  { notifications: 100, projects: 20, organisations: 2 },
  { notifications: 1000, projects: 200, organisations: 20 },
];

// Runs in the page: the last press, frame times, long tasks and "first frame after the DOM shows X".
const WATCH = `
(function () {
  var w = window;
  w.__b = { marks: {}, pressAt: null, frames: null, longTasks: [] };
  try {
    new PerformanceObserver(function (l) {
      l.getEntries().forEach(function (e) { w.__b.longTasks.push({ start: e.startTime, duration: e.duration }); });
    }).observe({ type: 'longtask', buffered: true });
  } catch (e) {}
  document.addEventListener('pointerdown', function (e) { w.__b.pressAt = e.timeStamp; }, true);
  w.__frames = function (on) {
    if (!on) { w.__b.framing = false; return; }
    w.__b.frames = []; w.__b.framing = true;
    (function tick(t) { if (!w.__b.framing) return; w.__b.frames.push(t); requestAnimationFrame(tick); })(performance.now());
  };
  w.__watchFor = function (name, test) {
    delete w.__b.marks[name];
    var done = false;
    function check() {
      if (done || !test()) return;
      done = true; obs.disconnect();
      requestAnimationFrame(function (t) { w.__b.marks[name] = t; });
    }
    var obs = new MutationObserver(check);
    obs.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    check();
  };
})();`;

interface Run {
  centreOpen: number;
  swipeLongestFrame: number;
  swipeLongestTask: number;
  dragLongestFrame: number;
  dragLongestTask: number;
  swipeArchived: boolean;
  projectsOpen: number;
}

const mark = (page: Page, name: string) =>
  page
    .waitForFunction((n) => (window as any).__b.marks[n] !== undefined, name, { timeout: 60000 })
    .then(() => page.evaluate((n) => (window as any).__b.marks[n] as number, name));

async function measure(browser: Browser, session: any, project: any, traceTo?: string): Promise<Run> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' });
  await context.addInitScript(
    ({ auth, proj }) => {
      localStorage.setItem('orvel-auth', auth);
      localStorage.setItem('orvel-project', proj);
      localStorage.setItem('onboarding-version', '1');
    },
    {
      auth: authRecord(session),
      proj: JSON.stringify({ state: { currentProjectId: project.id, currentProjectName: project.name, currentProjectOwnerType: project.owner_type, currentProjectOwnerId: project.owner_id }, version: 0 }),
    },
  );
  await context.addInitScript({ content: WATCH });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${APP_PORT}/tasks`);
  await page.waitForSelector('[data-testid="board-pages"]', { timeout: 60000 });
  await page.waitForTimeout(1000);

  // Notification centre: the tab press until its rows are drawn.
  await page.evaluate(() => (window as any).__watchFor('centre', () => !!document.querySelector('[data-testid="notifications-list"] [data-testid^="notification-row-"]')));
  await page.getByRole('tab', { name: /notifs/i }).first().click();
  const centreAt = await mark(page, 'centre');
  const centrePress = await page.evaluate(() => (window as any).__b.pressAt as number);
  await page.waitForTimeout(800);

  // One swipe over the second row.
  const row = page.locator('[data-testid^="notification-row-"]').nth(1);
  const rowId = (await row.getAttribute('data-testid'))!.slice('notification-row-'.length);
  const box = (await row.boundingBox())!;
  const x = box.x + 200;
  const y = box.y + box.height / 2;
  // The pointer comes to rest over the row first: its hover work is not part of the swipe.
  await page.mouse.move(x, y);
  await page.waitForTimeout(800);
  if (traceTo) await browser.startTracing(page, { path: traceTo, categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame'] });
  const swipeStart = await page.evaluate(() => {
    (window as any).__frames(true);
    return performance.now();
  });
  await page.mouse.down();
  for (let i = 1; i <= 20; i++) {
    await page.mouse.move(x + (260 * i) / 20, y);
    await page.waitForTimeout(16);
  }
  const releaseAt = await page.evaluate(() => performance.now());
  await page.mouse.up();
  await page.waitForTimeout(800);
  const swipe = await page.evaluate(([since, release]) => {
    const w = window as any;
    w.__frames(false);
    const f: number[] = w.__b.frames;
    let longest = 0;
    let longestDrag = 0;
    for (let i = 1; i < f.length; i++) {
      longest = Math.max(longest, f[i] - f[i - 1]);
      if (f[i] <= release) longestDrag = Math.max(longestDrag, f[i] - f[i - 1]);
    }
    const tasks = w.__b.longTasks.filter((t: any) => t.start >= since);
    const dragTasks = tasks.filter((t: any) => t.start < release);
    return {
      longest,
      longestDrag,
      longestTask: Math.max(0, ...tasks.map((t: any) => t.duration)),
      longestDragTask: Math.max(0, ...dragTasks.map((t: any) => t.duration)),
    };
  }, [swipeStart, releaseAt] as const);
  if (traceTo) await browser.stopTracing();
  const swipeArchived = (await page.locator(`[data-testid="notification-${rowId}"]`).count()) === 0;

  // Project list: the board's project button until the rows are drawn.
  await page.getByRole('tab', { name: /tasks/i }).first().click();
  await page.waitForSelector('[data-testid="project-pill"]');
  await page.waitForTimeout(800);
  await page.evaluate(() => (window as any).__watchFor('projects', () => !!document.querySelector('[data-testid="projects-list"] [data-testid^="project-"]')));
  await page.getByTestId('project-pill').click();
  const projectsAt = await mark(page, 'projects');
  const projectsPress = await page.evaluate(() => (window as any).__b.pressAt as number);
  await context.close();
  return {
    centreOpen: centreAt - centrePress,
    swipeLongestFrame: swipe.longest,
    swipeLongestTask: swipe.longestTask,
    dragLongestFrame: swipe.longestDrag,
    dragLongestTask: swipe.longestDragTask,
    swipeArchived,
    projectsOpen: projectsAt - projectsPress,
  };
}

/** Main-thread tasks and the intervals between drawn frames in the trace. */
function traceFigures(path: string) {
  const trace = JSON.parse(readFileSync(path, 'utf8'));
  const events: any[] = trace.traceEvents ?? trace;
  const renderer = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const main = events.filter((e) => e.pid === renderer?.pid && e.tid === renderer?.tid);
  const tasks = main.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur);
  const drawn = events.filter((e) => e.name === 'DrawFrame' || e.name === 'Commit').map((e) => e.ts).sort((a, b) => a - b);
  const frames = events.filter((e) => e.name === 'BeginFrame' && e.pid === renderer?.pid).map((e) => e.ts).sort((a, b) => a - b);
  const gap = (ts: number[]) => ts.reduce((m, t, i) => (i ? Math.max(m, t - ts[i - 1]) : m), 0) / 1000;
  const dispatch = main.filter((e) => e.name === 'EventDispatch' && ['pointerdown', 'pointermove', 'pointerup'].includes(e.args?.data?.type));
  return {
    longestTask: Math.max(0, ...tasks.map((t) => t.dur / 1000)),
    longestBeginFrameGap: gap(frames),
    longestCommitGap: gap(drawn),
    pointerEvents: dispatch.length,
  };
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const handle = await startStandin({ port: API_PORT, seed: 'empty' });
  const spa = await startSpaServer(resolve(process.env.ORVEL_DIST_DIR || 'dist'), APP_PORT, handle.url);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const results: Record<number, Run[]> = {};
  try {
    for (const size of SIZES) {
      results[size.notifications] = [];
      for (let r = 0; r < RUNS; r++) {
        handle.standin.reset('empty');
        const alice = handle.standin.m.userByEmail(ALICE)!;
        const { projects } = seedProjectsBench(handle.standin.m, alice.id, size);
        const res = await fetch(`${API}/api/auth/login`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ email: ALICE, password: 'orvel-demo' }),
        });
        const login = await res.json();
        const session = { token: login.accessToken, refreshToken: login.refreshToken, serverUrl: API, user: login.user };
        const p = projects[1];
        const project = { id: p.id, name: p.name, owner_type: p.owner_type, owner_id: p.owner_id };
        const traceTo = TRACE && size.notifications === 1000 && r === 0 ? '/tmp/projects-bench-trace.json' : undefined;
        results[size.notifications].push(await measure(browser, session, project, traceTo));
        if (traceTo) console.log('trace /tmp/projects-bench-trace.json (swipe):', traceFigures(traceTo));
      }
    }
  } finally {
    await browser.close();
    spa.close();
    await handle.close();
  }
  const line = (label: string, f: (r: Run) => number) => {
    const small = median(results[100].map(f));
    const large = median(results[1000].map(f));
    console.log(`${label.padEnd(34)} tenth ${small.toFixed(1).padStart(7)} ms   full ${large.toFixed(1).padStart(7)} ms   ratio ${(large / small).toFixed(2)}`);
  };
  console.log(`medians of ${RUNS} runs (tenth: 100 notifications, 20 projects, 2 organisations; full: 1,000, 200, 20)`);
  line('notification centre open to drawn', (r) => r.centreOpen);
  line('project list open to drawn', (r) => r.projectsOpen);
  line('drag: longest frame interval', (r) => r.dragLongestFrame);
  line('drag: longest main-thread task', (r) => r.dragLongestTask);
  line('swipe + release: longest frame', (r) => r.swipeLongestFrame);
  line('swipe + release: longest task', (r) => r.swipeLongestTask);
  console.log('every swipe archived:', [...results[100], ...results[1000]].every((r) => r.swipeArchived));
  console.log('raw:', JSON.stringify(results));
})();
