// Reads a JavaScript profile of one board-bench run and prints, for every stretch of the main
// thread busy without a pause of idle samples for longer than the limit, where its time went: the
// functions it spent the most time in themselves, and the components or callers on its stacks.
// npx tsx e2e/bench/profile-summary.ts run.cpuprofile [limit ms, 40 by default]
import { readFileSync } from 'node:fs';

interface Node {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}
interface Profile {
  nodes: Node[];
  startTime: number;
  samples: number[];
  timeDeltas: number[];
}

const file = process.argv[2];
if (!file) throw new Error('usage: profile-summary.ts run.cpuprofile [limit ms]');
const limit = Number(process.argv[3] || 40) * 1000;
const profile: Profile = JSON.parse(readFileSync(file, 'utf8'));
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map<number, number>();
for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
const name = (n: Node) => `${n.callFrame.functionName || '(anonymous)'}${n.callFrame.url ? ':' + (n.callFrame.lineNumber + 1) : ''}`;
const idle = (n: Node) => n.callFrame.functionName === '(idle)';

// Sample times, and the stretches of busy samples between idle ones.
const times: number[] = [];
let t = profile.startTime;
for (const d of profile.timeDeltas) times.push((t += d));
const stretches: [number, number][] = [];
let start = -1;
for (let i = 0; i < profile.samples.length; i++) {
  const busy = !idle(byId.get(profile.samples[i])!);
  if (busy && start < 0) start = i;
  if (!busy && start >= 0) {
    if (times[i] - times[start] > limit) stretches.push([start, i]);
    start = -1;
  }
}

const top = (m: Map<string, number>, n: number) =>
  [...m].sort((a, b) => b[1] - a[1]).slice(0, n).map(([k, v]) => `${k} ${(v / 1000).toFixed(1)}`).join(', ');
for (const [a, b] of stretches) {
  const self = new Map<string, number>();
  const inclusive = new Map<string, number>();
  for (let i = a; i < b; i++) {
    const dt = times[i + 1] - times[i];
    let node = byId.get(profile.samples[i])!;
    self.set(name(node), (self.get(name(node)) ?? 0) + dt);
    const seen = new Set<string>();
    for (let id: number | undefined = node.id; id !== undefined; id = parent.get(id)) {
      const k = name(byId.get(id)!);
      if (seen.has(k)) continue;
      seen.add(k);
      inclusive.set(k, (inclusive.get(k) ?? 0) + dt);
    }
  }
  console.log(`+${((times[a] - profile.startTime) / 1000).toFixed(0)} ms: ${((times[b] - times[a]) / 1000).toFixed(1)} ms busy`);
  console.log(`  self: ${top(self, 12)}`);
  console.log(`  on the stack: ${top(inclusive, 40)}`);
}
