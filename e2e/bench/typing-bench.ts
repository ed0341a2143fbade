// What a keystroke costs in each text field, against a bare <textarea> on an empty page measured in
// the same run. Measured in Chromium with the CPU slowed four times: 54 characters typed with 60 ms
// between keys; the renderer's main-thread time and its script time per key (Chromium's own task
// counters, read before the first key and 400 ms after the last), and each key's longest event
// (event timing: from the key's arrival to the next paint), at the 90th percentile; and, before the first key, the
// main thread's share of a core while the focused field sits idle.
// Run by hand after a web build: npx tsx e2e/bench/typing-bench.ts
// (BENCH_RUNS runs, 2 by default; BENCH_CPU the slowdown, 4 by default; BENCH_FIELDS a comma list of
// field names to measure; BENCH_TRACE=file.json records a Chromium trace of the first run of the
// field BENCH_TRACE_FIELD, "card title" by default, and prints what the trace counts over the same
// stretch, to check the figures against; BENCH_PROFILE=file.cpuprofile a JavaScript profile of it).
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Browser, CDPSession, Locator, Page } from 'playwright-core';
import { startStandin } from '../../testing/standin/server';
import * as control from '../../testing/standin/control';
import { startSpaServer } from '../support/global-setup';
import { ALICE, STANDIN_URL, launchBrowser, openApp, sessionFor, type AppPage } from '../support/browser';
import { openCardTile, projectRecord } from '../board-helpers';

const API_PORT = Number(new URL(STANDIN_URL).port);
const APP_PORT = Number(process.env.ORVEL_TEST_APP_PORT || 18780);
const RUNS = Number(process.env.BENCH_RUNS || 2);
const CPU = Number(process.env.BENCH_CPU || 4);
const TEXT = 'Typing into a field should cost the page almost nothing'.slice(0, 54);
const KEY_GAP = 60;
const TAIL = 400;
const IDLE = Number(process.env.BENCH_IDLE_MS || 2000);

interface Opened {
  app?: AppPage;
  page: Page;
  field: Locator;
  close(): Promise<void>;
}

/** Figures measured at 4x before the typing work, for the rows then measured: main-thread ms per key, script ms per key. */
const BEFORE: Record<string, string> = {
  'bare textarea': '21-23 / 0.4',
  'card title': '81-113 / 48-68',
  'description editor': '91 / 54',
  'quick add': '82 / 36',
  'comment draft': '39-57 / 11-17',
};

async function board(browser: Browser): Promise<AppPage> {
  const state = await control.state(STANDIN_URL);
  const perso = state.projects.find((p) => p.name === 'Personnel')!;
  const app = await openApp(browser, {
    signedIn: await sessionFor(ALICE),
    path: '/tasks',
    shell: true,
    storage: { 'orvel-project': projectRecord(perso) },
  });
  await app.page.waitForSelector('[data-testid="board-pages"]', { timeout: 20000 });
  return app;
}

async function sheet(browser: Browser, title: string): Promise<AppPage> {
  const app = await board(browser);
  await openCardTile(app.page, title);
  return app;
}

const wrap = (app: AppPage, field: Locator): Opened => ({ app, page: app.page, field, close: () => app.close() });

const CASES: { name: string; open(browser: Browser): Promise<Opened> }[] = [
  {
    name: 'bare textarea',
    async open(browser) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.setContent('<!doctype html><textarea style="width:400px;height:80px"></textarea>');
      return { page, field: page.locator('textarea'), close: () => context.close() };
    },
  },
  {
    name: 'card title',
    async open(browser) {
      const app = await sheet(browser, "Préparer la réunion d'équipe");
      await app.page.getByTestId('card-title').click();
      return wrap(app, app.page.getByTestId('title-field'));
    },
  },
  {
    name: 'description editor',
    async open(browser) {
      const app = await sheet(browser, "Préparer la réunion d'équipe");
      await app.page.getByTestId('description-box').click();
      return wrap(app, app.page.getByTestId('description-field'));
    },
  },
  {
    name: 'comment draft',
    async open(browser) {
      const app = await sheet(browser, "Préparer la réunion d'équipe");
      return wrap(app, app.page.getByTestId('comment-draft'));
    },
  },
  {
    name: 'checklist item',
    async open(browser) {
      const app = await sheet(browser, "Préparer la réunion d'équipe");
      await app.page.getByText('+ Item').first().click();
      return wrap(app, app.page.getByPlaceholder('New item...'));
    },
  },
  {
    name: 'quick add',
    async open(browser) {
      const app = await board(browser);
      await app.page.getByTestId('add-task').click();
      return wrap(app, app.page.getByTestId('quick-add').locator('input'));
    },
  },
  {
    name: 'search field',
    async open(browser) {
      const app = await openApp(browser, { signedIn: await sessionFor(ALICE), path: '/search', shell: true });
      return wrap(app, app.page.getByTestId('search-field'));
    },
  },
  {
    name: 'sign-in email',
    async open(browser) {
      const app = await openApp(browser, { path: '/login', shell: true });
      await app.page.getByTestId('password-switch').click();
      return wrap(app, app.page.getByLabel('Email address'));
    },
  },
  {
    name: 'sign-in password',
    async open(browser) {
      const app = await openApp(browser, { path: '/login', shell: true });
      await app.page.getByTestId('password-switch').click();
      return wrap(app, app.page.getByLabel('Password'));
    },
  },
  {
    name: 'project name',
    async open(browser) {
      const app = await openApp(browser, { signedIn: await sessionFor(ALICE), path: '/projects', shell: true });
      await app.page.getByTestId('create-project').click();
      return wrap(app, app.page.getByTestId('create-name'));
    },
  },
  {
    name: 'organisation name',
    async open(browser) {
      const app = await openApp(browser, { signedIn: await sessionFor(ALICE), path: '/organisations', shell: true });
      await app.page.getByTestId('create-organisation').click();
      return wrap(app, app.page.getByTestId('org-name'));
    },
  },
];

// Every key event the page answers slowly enough for event timing to report it (16 ms and over).
const WATCH_EVENTS = () => {
  const w = window as any;
  w.__keys = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries() as any[]) w.__keys.push([e.name, e.startTime, e.duration, e.interactionId || 0]);
  }).observe({ type: 'event', durationThreshold: 16, buffered: false } as PerformanceObserverInit);
};

async function metrics(cdp: CDPSession): Promise<Record<string, number>> {
  const { metrics: m } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(m.map((x: { name: string; value: number }) => [x.name, x.value]));
}

interface Measure {
  task: number;
  script: number;
  layout: number;
  style: number;
  keyP90: number;
  keyMax: number;
  /** Main-thread share of one core, in per cent, while the focused field sits idle (at the slowdown). */
  idle: number;
  typed: boolean;
}

async function measure(o: Opened, opts: { tracePath?: string; profilePath?: string; browser: Browser }): Promise<Measure> {
  const { page, field } = o;
  await field.waitFor({ timeout: 15000 });
  await field.click();
  // Whatever the field's opening set going ends before the clock starts.
  await page.waitForTimeout(800);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU });
  await page.evaluate(WATCH_EVENTS);
  await page.waitForTimeout(500);
  const before0 = await field.inputValue();
  if (opts.tracePath) await opts.browser.startTracing(page, { path: opts.tracePath, screenshots: false });
  if (opts.profilePath) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  // The field focused and nothing typed: what the page spends on its own.
  const i0 = await metrics(cdp);
  await page.waitForTimeout(IDLE);
  const i1 = await metrics(cdp);
  const a = await metrics(cdp);
  const t0 = await page.evaluate(() => performance.now());
  await page.keyboard.type(TEXT, { delay: KEY_GAP });
  await page.waitForTimeout(TAIL);
  const b = await metrics(cdp);
  if (opts.profilePath) writeFileSync(opts.profilePath, JSON.stringify((await cdp.send('Profiler.stop')).profile));
  if (opts.tracePath) await opts.browser.stopTracing();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const value = await field.inputValue();
  const keys: [string, number, number, number][] = await page.evaluate(() => (window as any).__keys);
  // A key's cost is its slowest event; keys no event reported for took under 16 ms.
  const perKey = new Map<string, number>();
  for (const [name, start, duration, id] of keys) {
    if (start < t0 || !/^key|input/.test(name)) continue;
    const k = id ? `i${id}` : `t${Math.round(start / KEY_GAP)}`;
    perKey.set(k, Math.max(perKey.get(k) ?? 0, duration));
  }
  const durations = [...perKey.values()];
  while (durations.length < TEXT.length) durations.push(16);
  durations.sort((x, y) => x - y);
  const n = TEXT.length;
  return {
    task: ((b.TaskDuration - a.TaskDuration) * 1000) / n,
    script: ((b.ScriptDuration - a.ScriptDuration) * 1000) / n,
    layout: ((b.LayoutDuration - a.LayoutDuration) * 1000) / n,
    style: ((b.RecalcStyleDuration - a.RecalcStyleDuration) * 1000) / n,
    keyP90: durations[Math.ceil(0.9 * durations.length) - 1],
    keyMax: durations[durations.length - 1],
    idle: ((i1.TaskDuration - i0.TaskDuration) * 1000 * 100) / IDLE,
    typed: value.length === before0.length + TEXT.length && value.includes(TEXT),
  };
}

/** What the trace counts over the typing: the renderer main thread's tasks, and its script. */
function traceCheck(path: string) {
  const raw = JSON.parse(readFileSync(path, 'utf8'));
  const events: any[] = Array.isArray(raw) ? raw : raw.traceEvents;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const onMain = (e: any) => e.ph === 'X' && main.has(`${e.pid}:${e.tid}`);
  const keyDispatch = events.filter((e) => onMain(e) && e.name === 'EventDispatch' && e.args?.data?.type === 'keydown').sort((x, y) => x.ts - y.ts);
  const from = keyDispatch[0]?.ts ?? 0;
  const to = (keyDispatch.at(-1)?.ts ?? 0) + TAIL * 1000;
  const taskName = events.some((e) => e.name === 'ThreadControllerImpl::RunTask') ? 'ThreadControllerImpl::RunTask' : 'RunTask';
  const inRange = (e: any) => onMain(e) && e.ts >= from - 30000 && e.ts <= to;
  const tasks = events.filter((e) => inRange(e) && e.name === taskName);
  // Script: the outermost of the events that run the page's script. An event's dispatch is left out: it
  // holds the engine's own work for the key too (the text's insertion, layout), and its listeners' calls
  // come as calls of their own.
  const scriptNames = new Set(['FunctionCall', 'EvaluateScript', 'TimerFire', 'FireAnimationFrame', 'RunMicrotasks', 'v8.callFunction']);
  const scriptEvents = events.filter((e) => inRange(e) && scriptNames.has(e.name)).sort((x, y) => x.ts - y.ts);
  let script = 0;
  let end = -1;
  for (const e of scriptEvents) {
    if (e.ts >= end) {
      script += e.dur ?? 0;
      end = e.ts + (e.dur ?? 0);
    } else if (e.ts + (e.dur ?? 0) > end) {
      script += e.ts + e.dur - end;
      end = e.ts + e.dur;
    }
  }
  const sum = (xs: any[]) => xs.reduce((s, e) => s + (e.dur ?? 0), 0);
  const keys = keyDispatch.length;
  console.log(
    `trace: ${keys} keydowns; main-thread tasks ${(sum(tasks) / 1000 / keys).toFixed(1)} ms per key, ` +
      `script (calls, timers, frames, microtasks) ${(script / 1000 / keys).toFixed(1)} ms per key, ` +
      `longest task ${(Math.max(0, ...tasks.map((t) => t.dur ?? 0)) / 1000).toFixed(1)} ms`,
  );
}

async function main() {
  const standin = await startStandin({ port: API_PORT, seed: 'demo' });
  const spa = await startSpaServer(resolve(process.env.ORVEL_DIST_DIR || 'dist'), APP_PORT);
  const b = await launchBrowser();
  const only = process.env.BENCH_FIELDS?.split(',').map((s) => s.trim());
  const cases = CASES.filter((c) => c.name === 'bare textarea' || !only || only.includes(c.name));
  const tracePath = process.env.BENCH_TRACE;
  const traceField = process.env.BENCH_TRACE_FIELD || 'card title';
  const results = new Map<string, Measure[]>();
  try {
    for (let r = 0; r < RUNS; r++) {
      for (const c of cases) {
        await control.reset(STANDIN_URL, 'demo');
        const opened = await c.open(b.browser);
        const first = r === 0 && c.name === traceField;
        try {
          const m = await measure(opened, {
            browser: b.browser,
            tracePath: first ? tracePath : undefined,
            profilePath: first ? process.env.BENCH_PROFILE : undefined,
          });
          if (!m.typed) console.log(`${c.name}: the field does not hold the typed text`);
          results.set(c.name, [...(results.get(c.name) ?? []), m]);
        } finally {
          await opened.close();
        }
        if (first && tracePath) traceCheck(tracePath);
      }
    }
    const bare = results.get('bare textarea')!;
    const median = (xs: number[]) => [...xs].sort((x, y) => x - y)[Math.floor((xs.length - 1) / 2)];
    const bareTask = median(bare.map((m) => m.task));
    const f = (xs: number[]) => (xs.length > 1 ? `${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)}` : xs[0].toFixed(1));
    console.log(`\n${TEXT.length} characters, ${KEY_GAP} ms apart, CPU ${CPU}x, ${RUNS} run(s); targets: main thread <= 1.5x bare, script <= 8 ms, key event p90 <= 50 ms`);
    console.log('| field | before: main / script ms | main-thread ms per key | x bare | script ms | layout+style ms | key event p90 / max ms | idle, focused: % of a core | met |');
    console.log('|---|---|---|---|---|---|---|---|---|');
    for (const [name, ms] of results) {
      const task = ms.map((m) => m.task);
      const ratio = median(task) / bareTask;
      const script = ms.map((m) => m.script);
      const p90 = ms.map((m) => m.keyP90);
      const met = name === 'bare textarea' ? '' : ratio <= 1.5 && median(script) <= 8 && median(p90) <= 50 ? 'yes' : 'no';
      console.log(
        `| ${name} | ${BEFORE[name] ?? ''} | ${f(task)} | ${ratio.toFixed(2)} | ${f(script)} | ${f(ms.map((m) => m.layout + m.style))} | ` +
          `${f(p90)} / ${Math.max(...ms.map((m) => m.keyMax)).toFixed(0)} | ${f(ms.map((m) => m.idle))} | ${met} |`,
      );
    }
  } finally {
    await b.close();
    spa.closeAllConnections();
    await new Promise<void>((ok) => spa.close(() => ok()));
    await standin.close();
  }
}

void main().catch((e) => {
  console.error(e);
  process.exit(1);
});
