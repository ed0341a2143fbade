import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// End-to-end suites: Chromium through Playwright against the exported dist/ and the stand-in. Each file starts
// its own servers on free ports, so the browser files run side by side; the files that drive the real shell
// window run one after another, after them (each builds the shell over its own stand-in's address).
const SHELL_FILES = ['e2e/shell-signin.e2e.ts', 'e2e/settings-shell.e2e.ts', 'e2e/shell-typing.e2e.ts'];
const workers = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));

const common = {
  environment: 'node' as const,
  globalSetup: ['e2e/support/global-setup.ts'],
  testTimeout: 90000,
  hookTimeout: 120000,
};

export default defineConfig({
  test: {
    maxWorkers: workers,
    projects: [
      {
        test: {
          ...common,
          name: 'browser',
          include: ['e2e/**/*.e2e.ts'],
          exclude: SHELL_FILES,
          setupFiles: ['e2e/support/per-file.ts'],
          sequence: { groupOrder: 0 },
        },
      },
      {
        test: {
          ...common,
          name: 'shell',
          include: SHELL_FILES,
          setupFiles: ['e2e/support/per-file.ts', 'e2e/support/shell-build.ts'],
          env: { ORVEL_E2E_STANDIN_APART: '1' },
          fileParallelism: false,
          sequence: { groupOrder: 1 },
        },
      },
    ],
  },
});
