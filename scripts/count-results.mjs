#!/usr/bin/env node
// Prints "passed failed" for a vitest JSON report or a JUnit XML file.
import { readFileSync, existsSync } from 'node:fs';

const file = process.argv[2];
if (!file || !existsSync(file)) {
  console.log('0 1');
  process.exit(0);
}
const text = readFileSync(file, 'utf8');
if (file.endsWith('.json')) {
  const r = JSON.parse(text);
  const failed = (r.numFailedTests ?? 0) + (r.numRuntimeErrorTestSuites ?? 0) + (r.success === false && !r.numFailedTests ? 1 : 0);
  console.log(`${r.numPassedTests ?? 0} ${failed}`);
} else {
  let passed = 0;
  let failed = 0;
  for (const m of text.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = m[2] ?? '';
    if (/<skipped/.test(body) || /status="notrun"/.test(m[0])) continue;
    if (/<failure|<error/.test(body) || /status="fail"/.test(m[0])) failed++;
    else passed++;
  }
  console.log(`${passed} ${failed}`);
}
