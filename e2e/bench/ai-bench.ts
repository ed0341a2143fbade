// Drafting a card with the AI, from pressing the quick-add row's AI button to the drafted card shown
// on the board, against the stand-in provider answering at once. Split into the configuration
// cascade's requests, the provider call, the card's writes and the board's reload; what is left is
// the client's own time. One extra run is recorded with Chromium's trace to check the figures.
// Run by hand after a web build: npx tsx e2e/bench/ai-bench.ts
import { chromium, type Browser, type Page } from 'playwright-core';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startStandin } from '../../testing/standin/server';
import { DEFAULT_AI_KEY } from '../../testing/standin/ai';
import { startSpaServer } from '../support/global-setup';
import { ALICE, CHROMIUM_ARGS, authRecord } from '../support/browser';

const API_PORT = Number(process.env.BENCH_API_PORT || 18797);
const APP_PORT = Number(process.env.BENCH_APP_PORT || 18790);
const API = `http://127.0.0.1:${API_PORT}`;
const RUNS = Number(process.env.BENCH_RUNS || 7);

// Runs in the page before its scripts: every fetch with its start and the arrival of its answer's
// head, the press on the AI button, and the first frame showing the expected tile.
const INSTRUMENT = `
(function () {
  var w = window;
  w.__reqs = [];
  var original = w.fetch.bind(w);
  w.fetch = function (input, init) {
    var rec = { url: String((input && input.url) || input), method: (init && init.method) || 'GET', start: performance.now(), end: null };
    w.__reqs.push(rec);
    return original(input, init).then(
      function (r) { rec.end = performance.now(); return r; },
      function (e) { rec.end = performance.now(); throw e; }
    );
  };
  document.addEventListener('click', function (e) {
    var t = e.target;
    if (t && t.closest && t.closest('[data-testid="ai-draft"]')) { w.__press = performance.now(); performance.mark('ai-press'); }
  }, true);
  new MutationObserver(function () {
    if (!w.__expect || w.__shown !== undefined || w.__pending) return;
    var tiles = document.querySelectorAll('[data-testid^="tile-"]');
    for (var i = 0; i < tiles.length; i++) {
      if (tiles[i].innerText.indexOf(w.__expect) >= 0) {
        w.__pending = true;
        requestAnimationFrame(function () { w.__shown = performance.now(); performance.mark('ai-shown'); });
        return;
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
})();`;

interface Req {
  url: string;
  method: string;
  start: number;
  end: number | null;
}

type Category = 'cascade' | 'provider' | 'writes' | 'reload' | 'other';

function categorise(r: Req, firstWriteEnd: number): Category {
  const path = new URL(r.url).pathname;
  if (path.endsWith('/ai-config')) return 'cascade';
  if (path.endsWith('/chat/completions') || path === '/api/ai/community/chat') return 'provider';
  if (r.method !== 'GET' && path.startsWith('/api/')) return 'writes';
  if (r.method === 'GET' && r.start >= firstWriteEnd) return 'reload';
  return 'other';
}

/** Total length of the union of the intervals, clipped to [from, to]. */
function unionLength(intervals: [number, number][], from: number, to: number): number {
  const xs = intervals
    .map(([a, b]) => [Math.max(a, from), Math.min(b, to)] as [number, number])
    .filter(([a, b]) => b > a)
    .sort((p, q) => p[0] - q[0]);
  let total = 0;
  let cur: [number, number] | null = null;
  for (const x of xs) {
    if (!cur || x[0] > cur[1]) {
      if (cur) total += cur[1] - cur[0];
      cur = [x[0], x[1]];
    } else cur[1] = Math.max(cur[1], x[1]);
  }
  if (cur) total += cur[1] - cur[0];
  return total;
}

interface RunResult {
  total: number;
  cascade: number;
  provider: number;
  writes: number;
  reload: number;
  requests: number;
  overhead: number;
  /** Client time before the reload starts that no request covers (the drafting code's own). */
  drafting: number;
  /** From the last answer's head to the card shown (the board's render). */
  render: number;
  press: number;
  shown: number;
  reqs: Req[];
}

async function draftOnce(page: Page, note: string): Promise<RunResult> {
  const title = `✅ ${note}`;
  await page.getByTestId('add-task').click();
  await page.getByTestId('quick-add').locator('input').fill(note);
  await page.evaluate((t) => {
    const w = window as any;
    w.__reqs = [];
    w.__expect = t;
    w.__shown = undefined;
    w.__pending = false;
    w.__press = undefined;
  }, title);
  await page.getByTestId('ai-draft').click();
  await page.waitForFunction(() => (window as any).__shown !== undefined, null, { timeout: 20000 });
  // Let the reload's last answers land before reading the log.
  await page.waitForTimeout(300);
  const { press, shown, reqs } = await page.evaluate(() => {
    const w = window as any;
    return { press: w.__press as number, shown: w.__shown as number, reqs: w.__reqs as Req[] };
  });
  const done = reqs.filter((r) => r.end !== null && r.start >= press && r.start <= shown);
  const writes = done.filter((r) => r.method !== 'GET' && new URL(r.url).pathname.startsWith('/api/'));
  const firstWriteEnd = writes.length ? Math.min(...writes.map((r) => r.end!)) : Infinity;
  const by = (c: Category) => done.filter((r) => categorise(r, firstWriteEnd) === c).map((r) => [r.start, r.end!] as [number, number]);
  const all = done.map((r) => [r.start, r.end!] as [number, number]);
  const requests = unionLength(all, press, shown);
  const reloadStart = Math.min(shown, ...done.filter((r) => categorise(r, firstWriteEnd) === 'reload').map((r) => r.start));
  const lastEnd = Math.max(press, ...done.map((r) => r.end!));
  return {
    drafting: reloadStart - press - unionLength(all, press, reloadStart),
    render: shown - lastEnd,
    total: shown - press,
    cascade: unionLength(by('cascade'), press, shown),
    provider: unionLength(by('provider'), press, shown),
    writes: unionLength(by('writes'), press, shown),
    reload: unionLength(by('reload'), press, shown),
    requests,
    overhead: shown - press - requests,
    press,
    shown,
    reqs: done,
  };
}

async function openBoard(browser: Browser, session: object, project: { id: string; name: string; owner_type: string; owner_id: string }) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' });
  await context.addInitScript(
    ({ auth, proj }) => {
      localStorage.setItem('orvel-auth', auth);
      localStorage.setItem('orvel-project', proj);
      localStorage.setItem('onboarding-version', '1');
    },
    {
      auth: authRecord(session as any),
      proj: JSON.stringify({
        state: { currentProjectId: project.id, currentProjectName: project.name, currentProjectOwnerType: project.owner_type, currentProjectOwnerId: project.owner_id },
        version: 0,
      }),
    },
  );
  await context.addInitScript({ content: INSTRUMENT });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${APP_PORT}/tasks`);
  await page.waitForSelector('[data-testid="board-pages"]', { timeout: 20000 });
  await page.waitForTimeout(1500);
  return { context, page };
}

/** From the trace: the press and shown marks, and the network time of every request in between (send to response head). */
function fromTrace(path: string) {
  const events = (JSON.parse(readFileSync(path, 'utf8')).traceEvents ?? []) as any[];
  const mark = (name: string) => events.find((e) => e.name === name && (e.cat ?? '').includes('blink.user_timing'))?.ts as number | undefined;
  const press = mark('ai-press');
  const shown = mark('ai-shown');
  const sends = new Map<string, { ts: number; url: string; method: string }>();
  const intervals: [number, number][] = [];
  for (const e of events) {
    const d = e.args?.data;
    if (e.name === 'ResourceSendRequest' && d?.requestId) sends.set(d.requestId, { ts: e.ts, url: d.url, method: d.requestMethod });
    if (e.name === 'ResourceReceiveResponse' && d?.requestId && sends.has(d.requestId)) {
      const s = sends.get(d.requestId)!;
      if (/\/api\/|\/ai\/v1\//.test(s.url)) intervals.push([s.ts / 1000, e.ts / 1000]);
    }
  }
  const click = events.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'click' && (!press || Math.abs(e.ts - press) < 50_000))?.ts as number | undefined;
  if (press === undefined || shown === undefined) return null;
  return {
    total: (shown - press) / 1000,
    clickToPressMark: click !== undefined ? (press - click) / 1000 : null,
    requests: unionLength(intervals, press / 1000, shown / 1000),
    count: intervals.filter(([a]) => a >= press / 1000 && a <= shown / 1000).length,
  };
}

async function main() {
  const standin = await startStandin({ port: API_PORT, seed: 'demo' });
  const spa = await startSpaServer(resolve('dist'), APP_PORT, standin.url);
  const profile = mkdtempSync(join(tmpdir(), 'orvel-ai-bench-'));
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  try {
    const login = await (
      await fetch(`${API}/api/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: ALICE, password: 'orvel-demo' }),
      })
    ).json();
    const session = { token: login.accessToken, refreshToken: login.refreshToken, serverUrl: API, user: login.user };
    const auth = { 'Content-Type': 'application/json', Authorization: 'Bearer ' + login.accessToken };
    await fetch(`${API}/api/users/me/ai-config`, {
      method: 'PUT',
      headers: auth,
      body: JSON.stringify({ ai_base_url: `${API}/ai/v1`, ai_api_key: DEFAULT_AI_KEY, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null }),
    });
    const projects = (await (await fetch(`${API}/api/projects`, { headers: auth })).json()) as any[];
    const perso = projects.find((p) => p.name === 'Personnel');

    const { context, page } = await openBoard(browser, session, perso);
    // The first draft warms the preflight cache and the code paths; it is not counted.
    await draftOnce(page, 'warm up');
    const runs: RunResult[] = [];
    for (let i = 0; i < RUNS; i++) runs.push(await draftOnce(page, `note ${i + 1}`));

    const tracePath = join(profile, 'trace.json');
    await browser.startTracing(page, { path: tracePath, categories: ['devtools.timeline', 'blink.user_timing', 'netlog', 'loading'] });
    const traced = await draftOnce(page, 'traced note');
    await browser.stopTracing();
    await context.close();

    const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const fmt = (k: keyof RunResult) => `${runs.map((r) => Math.round(r[k] as number)).join('/')} (median ${Math.round(median(runs.map((r) => r[k] as number)))})`;
    console.log(`runs: ${RUNS}, requests per draft: ${runs.map((r) => r.reqs.length).join('/')}`);
    console.log(`press to drafted card shown, ms: ${fmt('total')}`);
    console.log(`  cascade requests: ${fmt('cascade')}`);
    console.log(`  provider call:    ${fmt('provider')}`);
    console.log(`  card writes:      ${fmt('writes')}`);
    console.log(`  board reload:     ${fmt('reload')}`);
    console.log(`  all requests (union): ${fmt('requests')}`);
    console.log(`  client overhead (total - requests): ${fmt('overhead')}  target <= 150`);
    console.log(`    of which drafting code between requests: ${fmt('drafting')}`);
    console.log(`    of which board render after the last answer: ${fmt('render')}`);
    const seq = traced.reqs.map((r) => `${r.method} ${new URL(r.url).pathname} +${Math.round(r.start - traced.press)}..${Math.round(r.end! - traced.press)}`);
    console.log('traced run, requests as the page saw them (ms after the press):\n  ' + seq.join('\n  '));
    const tr = fromTrace(tracePath);
    if (tr) {
      console.log(
        `trace check: press to shown ${tr.total.toFixed(1)} ms (page clock ${traced.total.toFixed(1)}), network send to head ${tr.requests.toFixed(1)} ms over ${tr.count} requests ` +
          `(page clock ${traced.requests.toFixed(1)}), click dispatch to press mark ${tr.clickToPressMark?.toFixed(1)} ms, overhead by the trace ${(tr.total - tr.requests).toFixed(1)} ms`,
      );
    } else console.log('trace check: marks not found in the trace');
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
