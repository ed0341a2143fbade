// How search and the calendar grow with the cards: 2,000 cards over three projects against 200,
// due dates over three months. Measured in Chromium:
// - search: from the press on the board's search button to the first frame with the loaded cards
//   drawn (the label filter row), and the render part after the last column answer;
// - one keystroke's filtering: the Event Timing duration of the key events (input to next paint)
//   and, from the page's own clock, key press to the first frame showing the new results;
// - calendar: from the press on the calendar tab to the first frame with the month's chips, and
//   the render part after the last column answer;
// - a month change: the same two measures for a press on "Next month".
// Run by hand after a web build: npx tsx e2e/bench/cards-bench.ts
// BENCH_TRACE=1 also records a Chromium performance trace of the first run of each size and prints
// the main-thread work of the keystrokes and month changes found in it.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { startStandin } from '../../testing/standin/server';
import { seedCardsBench } from '../../testing/standin/benchSeed';
import { startSpaServer } from '../support/global-setup';
import { ALICE, CHROMIUM_ARGS, authRecord } from '../support/browser';

const API_PORT = Number(process.env.BENCH_API_PORT || 18797);
const APP_PORT = Number(process.env.BENCH_APP_PORT || 18790);
const API = `http://127.0.0.1:${API_PORT}`;
const RUNS = Number(process.env.BENCH_RUNS || 3);
const TRACE = process.env.BENCH_TRACE === '1';

// Runs in the page: event durations, and marks for "first frame after the DOM shows X".
const WATCH = `
(function () {
  var w = window;
  w.__b = { events: [], marks: {}, pressAt: null, keyAt: null };
  try {
    new PerformanceObserver(function (l) {
      l.getEntries().forEach(function (e) { w.__b.events.push({ name: e.name, start: e.startTime, duration: e.duration }); });
    }).observe({ type: 'event', durationThreshold: 16, buffered: true });
  } catch (e) {}
  document.addEventListener('pointerdown', function (e) { w.__b.pressAt = e.timeStamp; }, true);
  document.addEventListener('keydown', function (e) { w.__b.keyAt = e.timeStamp; }, true);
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
  searchOpen: number;
  searchRender: number;
  keyEvent: number;
  keyFrame: number;
  calendarOpen: number;
  calendarRender: number;
  monthEvent: number;
  monthFrame: number;
}

const lastColumnAnswer = (page: Page, before: number) =>
  page.evaluate((t) => {
    const ends = performance
      .getEntriesByType('resource')
      .filter((e) => /\/api\/columns\/[^/]+\/cards$/.test(new URL(e.name).pathname))
      .map((e) => (e as PerformanceResourceTiming).responseEnd)
      .filter((x) => x <= t);
    return Math.max(...ends);
  }, before);

async function mark(page: Page, name: string): Promise<number> {
  try {
    await page.waitForFunction((n) => (window as any).__b.marks[n] !== undefined, name, { timeout: 60000 });
  } catch (e) {
    await page.screenshot({ path: '/tmp/cards-bench-timeout.png' });
    console.log(`no mark ${name}; screenshot in /tmp/cards-bench-timeout.png`);
    throw e;
  }
  return page.evaluate((n) => (window as any).__b.marks[n] as number, name);
}

async function eventsSince(page: Page, since: number): Promise<number> {
  const events = await page.evaluate((s) => (window as any).__b.events.filter((e: any) => e.start >= s - 1), since);
  return Math.max(0, ...events.map((e: any) => e.duration));
}

async function measure(browser: Browser, session: any, project: any, traceTo?: string): Promise<Run> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' });
  await context.addInitScript(
    ({ auth, proj }) => {
      localStorage.setItem('orvel-auth', auth);
      localStorage.setItem('orvel-project', proj);
      localStorage.setItem('onboarding-version', '1');
    },
    { auth: authRecord(session), proj: JSON.stringify({ state: { currentProjectId: project.id, currentProjectName: project.name }, version: 0 }) },
  );
  await context.addInitScript({ content: WATCH });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${APP_PORT}/tasks`);
  await page.waitForSelector('[data-testid="board-pages"] [data-testid^="tile-"]', { timeout: 60000 });
  await page.waitForTimeout(800);
  if (traceTo) await browser.startTracing(page, { path: traceTo, categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });

  // Search: open until the loaded cards are drawn.
  await page.evaluate(() => (window as any).__watchFor('search', () => !!document.querySelector('[data-testid^="label-chip-"]')));
  await page.getByRole('button', { name: 'Search', exact: true }).click();
  const searchAt = await mark(page, 'search');
  const searchPress = await page.evaluate(() => (window as any).__b.pressAt as number);
  const searchLast = await lastColumnAnswer(page, searchAt);
  await page.waitForTimeout(500);

  // One keystroke at a time; the heaviest of three counts.
  let keyEvent = 0;
  let keyFrame = 0;
  const field = page.getByTestId('search-field');
  await field.click();
  for (const [i, key] of ['1', '9', '9'].entries()) {
    const since = await page.evaluate(() => performance.now());
    const before = await page.evaluate(() => Array.from(document.querySelectorAll('[data-testid^="result-"]')).map((e) => e.getAttribute('data-testid')).join(','));
    await page.evaluate(
      ([n, b]) => (window as any).__watchFor(n, () => Array.from(document.querySelectorAll('[data-testid^="result-"]')).map((e) => e.getAttribute('data-testid')).join(',') !== b),
      ['key' + i, before] as const,
    );
    await page.keyboard.press(key);
    const at = await mark(page, 'key' + i);
    const keyAt = await page.evaluate(() => (window as any).__b.keyAt as number);
    keyFrame = Math.max(keyFrame, at - keyAt);
    await page.waitForTimeout(400);
    keyEvent = Math.max(keyEvent, await eventsSince(page, since));
  }

  // Calendar: the tab press until the month's chips are drawn.
  await page.goBack();
  await page.waitForSelector('[data-testid="tasks-screen"]');
  await page.waitForTimeout(500);
  await page.evaluate(() => (window as any).__watchFor('calendar', () => !!document.querySelector('[data-testid="month-grid"] [data-testid^="chip"]')));
  await page.getByRole('tab', { name: /calendar/i }).or(page.getByText('CALENDAR', { exact: true })).first().click();
  const calendarAt = await mark(page, 'calendar');
  const calendarPress = await page.evaluate(() => (window as any).__b.pressAt as number);
  const calendarLast = await lastColumnAnswer(page, calendarAt);
  await page.waitForTimeout(500);

  let monthEvent = 0;
  let monthFrame = 0;
  for (const [i, name] of ['Next month', 'Next month', 'Previous month'].entries()) {
    const since = await page.evaluate(() => performance.now());
    const title = await page.getByTestId('month-title').innerText();
    await page.evaluate(
      ([n, t]) => (window as any).__watchFor(n, () => (document.querySelector('[data-testid="month-title"]') as HTMLElement | null)?.innerText !== t),
      ['month' + i, title] as const,
    );
    await page.getByRole('button', { name, exact: true }).click();
    const at = await mark(page, 'month' + i);
    const pressAt = await page.evaluate(() => (window as any).__b.pressAt as number);
    monthFrame = Math.max(monthFrame, at - pressAt);
    await page.waitForTimeout(400);
    monthEvent = Math.max(monthEvent, await eventsSince(page, since));
  }
  if (traceTo) await browser.stopTracing();
  await context.close();
  return {
    searchOpen: searchAt - searchPress,
    searchRender: searchAt - searchLast,
    keyEvent,
    keyFrame,
    calendarOpen: calendarAt - calendarPress,
    calendarRender: calendarAt - calendarLast,
    monthEvent,
    monthFrame,
  };
}

/**
 * The main-thread work of each key press and pointer press in the trace: the task that dispatched
 * it and the tasks of the next 100 ms on the same thread (React's scheduled renders), as wall time
 * and as thread (CPU) time, which a busy machine inflates far less.
 */
function traceTasks(path: string) {
  const trace = JSON.parse(readFileSync(path, 'utf8'));
  const events: any[] = trace.traceEvents ?? trace;
  const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur);
  const dispatches = events.filter((e) => e.name === 'EventDispatch' && ['keydown', 'click'].includes(e.args?.data?.type));
  const out: Array<{ type: string; wall: number; cpu: number }> = [];
  const seen = new Set<any>();
  for (const d of dispatches) {
    const task = tasks.find((t) => t.tid === d.tid && t.ts <= d.ts && t.ts + t.dur >= d.ts);
    if (!task || seen.has(task)) continue;
    seen.add(task);
    const work = tasks.filter((t) => t.tid === d.tid && t.ts >= task.ts && t.ts < task.ts + task.dur + 100000);
    out.push({
      type: d.args.data.type,
      wall: work.reduce((n, t) => n + t.dur, 0) / 1000,
      cpu: work.reduce((n, t) => n + (t.tdur ?? t.dur), 0) / 1000,
    });
  }
  return out;
}

async function main() {
  const handle = await startStandin({ port: API_PORT, seed: 'empty' });
  const spa = await startSpaServer(resolve('dist'), APP_PORT, handle.url);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const results: Record<number, Run[]> = {};
  try {
    for (const total of [200, 2000]) {
      handle.standin.reset('empty');
      const alice = [...handle.standin.m.users.values()].find((u) => u.email === ALICE)!;
      const projects = seedCardsBench(handle.standin.m, alice.id, total);
      const login = await (await fetch(`${API}/api/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email: ALICE, password: 'orvel-demo' }) })).json();
      const session = { token: login.accessToken, refreshToken: login.refreshToken, serverUrl: API, user: login.user };
      results[total] = [];
      for (let r = 0; r < RUNS; r++) {
        const traceTo = TRACE && r === 0 ? `/tmp/cards-bench-trace-${total}.json` : undefined;
        results[total].push(await measure(browser, session, projects[0], traceTo));
        if (traceTo) {
          console.log(`${total} cards, trace ${traceTo}: main-thread work of each press (the calendar tab, the field, three keys, three month changes), ms:`);
          for (const x of traceTasks(traceTo)) console.log(`  ${x.type}: wall ${x.wall.toFixed(1)}, CPU ${x.cpu.toFixed(1)}`);
        }
      }
    }
    const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const fields: Array<keyof Run> = ['searchOpen', 'searchRender', 'keyEvent', 'keyFrame', 'calendarOpen', 'calendarRender', 'monthEvent', 'monthFrame'];
    for (const f of fields) {
      const small = results[200].map((r) => Math.round(r[f]));
      const large = results[2000].map((r) => Math.round(r[f]));
      console.log(
        `${f.padEnd(15)} 200: ${small.join('/')} ms (median ${median(small)})   2000: ${large.join('/')} ms (median ${median(large)})   ratio ${(median(large) / Math.max(1, median(small))).toFixed(2)}`,
      );
    }
  } finally {
    await browser.close();
    spa.closeAllConnections();
    await new Promise<void>((ok) => spa.close(() => ok()));
    await handle.close();
  }
}

void main().catch((e) => {
  console.error(e);
  process.exit(1);
});
