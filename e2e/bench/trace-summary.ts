// Reads a Chromium performance trace of one board-bench run and prints what the bench claims to
// time, from the trace's own clock: the column answers of each load, the render tasks after the
// last answer of the first load, and every main-thread task over 50 ms from that answer on.
// npx tsx e2e/bench/trace-summary.ts trace.json
import { readFileSync } from 'node:fs';

interface Ev {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: any;
}

const file = process.argv[2];
if (!file) throw new Error('usage: trace-summary.ts trace.json');
const raw = JSON.parse(readFileSync(file, 'utf8'));
const events: Ev[] = Array.isArray(raw) ? raw : raw.traceEvents;

const mainThreads = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
const sendByReq = new Map<string, string>();
for (const e of events) if (e.name === 'ResourceSendRequest') sendByReq.set(e.args.data.requestId, e.args.data.url);
const finishes = events
  .filter((e) => e.name === 'ResourceFinish' && /\/api\/columns\/[^/]+\/cards$/.test(new URL(sendByReq.get(e.args.data.requestId) ?? 'http://x/').pathname))
  .map((e) => ({ url: sendByReq.get(e.args.data.requestId)!, ts: e.ts }))
  .sort((a, b) => a.ts - b.ts);
const perColumn = new Map<string, number[]>();
for (const f of finishes) perColumn.set(f.url, [...(perColumn.get(f.url) ?? []), f.ts]);
const loads = Math.max(0, ...[...perColumn.values()].map((v) => v.length));
const lastOfFirst = Math.max(...[...perColumn.values()].map((v) => v[0]));
console.log(`column requests answered: ${finishes.length} over ${perColumn.size} columns, loads: ${loads}`);

// Chromium nests RunTask inside ThreadControllerImpl::RunTask: count the outer one only.
const onMain = (e: Ev) => e.ph === 'X' && mainThreads.has(`${e.pid}:${e.tid}`);
const taskName = events.some((e) => e.name === 'ThreadControllerImpl::RunTask') ? 'ThreadControllerImpl::RunTask' : 'RunTask';
const tasks = events.filter((e) => onMain(e) && e.name === taskName && e.ts + (e.dur ?? 0) >= lastOfFirst).sort((a, b) => a.ts - b.ts);
const long = tasks.filter((t) => (t.dur ?? 0) > 50000);
console.log(`main-thread tasks from the last answer of the first load: ${tasks.length}; over 50 ms: ${long.length}`);
for (const t of long) {
  // What the task spent its time on (events nested in it, V8 internals aside).
  const spent = new Map<string, number>();
  for (const k of events) {
    if (k === t || !onMain(k) || k.name.startsWith('V8.') || k.ts < t.ts || k.ts + (k.dur ?? 0) > t.ts + t.dur! || (k.dur ?? 0) < 3000) continue;
    spent.set(k.name, (spent.get(k.name) ?? 0) + k.dur!);
  }
  const top = [...spent].sort((a, b) => b[1] - a[1]).slice(0, 5).map(([n, d]) => `${n} ${(d / 1000).toFixed(0)}`).join(', ');
  console.log(`  +${((t.ts - lastOfFirst) / 1000).toFixed(1)} ms: ${(t.dur! / 1000).toFixed(1)} ms (${top})`);
}
// The render: from the last answer to the end of the first paint that follows the tasks it sets off.
const paints = events.filter((e) => e.name === 'Paint' && mainThreads.has(`${e.pid}:${e.tid}`) && e.ts >= lastOfFirst).sort((a, b) => a.ts - b.ts);
const busy = tasks.filter((t) => t.ts < lastOfFirst + 2_000_000).slice(0, 12);
console.log('first tasks after the last answer (start, duration):');
for (const t of busy) console.log(`  +${((t.ts - lastOfFirst) / 1000).toFixed(1)} ms: ${(t.dur! / 1000).toFixed(1)} ms`);
if (paints[0]) console.log(`first paint after the last answer: +${((paints[0].ts - lastOfFirst) / 1000).toFixed(1)} ms`);
