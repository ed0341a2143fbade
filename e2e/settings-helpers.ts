// Shared by the settings, onboarding and download suites.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';

/** Where the suites leave their screenshots: a folder of this file's own, as the shell suite reads its shots back. */
export const SHOTS = mkdtempSync(join(tmpdir(), 'orvel-settings-shots-'));

/** Answers every blocking dialog with `accept` and keeps their texts. */
export function answerDialogs(page: Page, accept: boolean): string[] {
  const seen: string[] = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    void (accept ? d.accept() : d.dismiss());
  });
  return seen;
}
