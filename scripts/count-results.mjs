#!/usr/bin/env node
// Prints "passed failed skipped" for a vitest JSON report or a JUnit XML file.
import { readFileSync, existsSync } from 'node:fs';

const file = process.argv[2];
if (!file || !existsSync(file)) {
  console.log('0 1 0');
  process.exit(0);
}
const text = readFileSync(file, 'utf8');
if (file.endsWith('.json')) {
  const r = JSON.parse(text);
  const failed = (r.numFailedTests ?? 0) + (r.numRuntimeErrorTestSuites ?? 0) + (r.success === false && !r.numFailedTests ? 1 : 0);
  // Skipped tests (a suite that cannot run here) and todo ones are counted apart, never as passed.
  console.log(`${r.numPassedTests ?? 0} ${failed} ${(r.numPendingTests ?? 0) + (r.numTodoTests ?? 0)}`);
} else {
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  for (const m of text.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = m[2] ?? '';
    if (/<skipped/.test(body) || /status="notrun"/.test(m[0])) {
      skipped++;
      continue;
    }
    if (/<failure|<error/.test(body) || /status="fail"/.test(m[0])) failed++;
    else passed++;
  }
  console.log(`${passed} ${failed} ${skipped}`);
}
