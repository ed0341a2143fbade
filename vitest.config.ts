import { defineConfig } from 'vitest/config';

// Unit suites of the interface and the stand-in's contract suite.
export default defineConfig({
  resolve: {
    alias: [{ find: /^react-native$/, replacement: 'react-native-web' }],
    extensions: ['.web.tsx', '.web.ts', '.web.js', '.tsx', '.ts', '.mjs', '.js', '.jsx', '.json'],
  },
  define: {
    __DEV__: 'false',
    global: 'globalThis',
  },
  test: {
    environment: 'happy-dom',
    include: ['{app,components,queries,stores,session,lib,i18n,testing}/**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'desktop/**', 'e2e/**'],
    setupFiles: ['testing/unit/noNetwork.ts'],
    testTimeout: 20000,
    // Hooks that start a server or import the stand-in take seconds on a busy machine; only a hang reaches this.
    hookTimeout: 60000,
  },
});
