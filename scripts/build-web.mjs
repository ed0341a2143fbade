#!/usr/bin/env node
// Exports the interface to dist/ with its compiled-in settings taken from ORVEL_* variables.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = process.env.ORVEL_DIST_DIR || join(root, 'dist');

// Placeholder addresses under the reserved .example domain; deployments set their own.
export const DEFAULTS = {
  ORVEL_OFFICIAL_SERVER: 'https://api.orvel.example',
  ORVEL_SSO_LOGIN_URL: 'https://login.orvel.example/sso',
  ORVEL_PUBLIC_WEB: 'https://orvel.example',
  ORVEL_DOWNLOAD_HOST: 'https://download.orvel.example',
  ORVEL_SUPPORT_EMAIL: 'support@orvel.example',
  ORVEL_APP_STORE_URL: 'https://apps.orvel.example/app-store',
  ORVEL_GOOGLE_PLAY_URL: 'https://apps.orvel.example/google-play',
  ORVEL_PACKAGE_REPOSITORY: 'https://packages.orvel.example',
  ORVEL_ANDROID_PACKAGE: 'example.orvel.mobile',
  ORVEL_ANDROID_CERT_SHA256: '00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00',
  ORVEL_APPLE_APP_ID: 'EXAMPLE0000.example.orvel.mobile',
  // The AI presets' providers: their public hosts, and Ollama on this machine.
  ORVEL_AI_OPENAI_HOST: 'api.openai.com',
  ORVEL_AI_MISTRAL_HOST: 'api.mistral.ai',
  ORVEL_AI_GROQ_HOST: 'api.groq.com',
  ORVEL_AI_OPENROUTER_HOST: 'openrouter.ai',
  ORVEL_AI_OLLAMA_HOST: 'localhost',
  ORVEL_AI_KEY_PREFIX: 'sk-',
};

const env = { ...process.env, EXPO_OFFLINE: '1', EXPO_NO_TELEMETRY: '1', CI: '1' };
for (const [name, fallback] of Object.entries(DEFAULTS)) {
  const value = process.env[name] || fallback;
  env[name] = value;
  env[`EXPO_PUBLIC_${name}`] = value;
}

// The bundler prints little until it is done (a first, cold bundle takes minutes on a slow machine): a line every
// few seconds tells a hang from work.
const started = Date.now();
const seconds = () => Math.round((Date.now() - started) / 1000);
console.log('bundling the interface (Metro, expo export)…');
const ticker = setInterval(() => console.log(`bundling… ${seconds()} s`), Number(process.env.ORVEL_BUNDLE_TICK_MS) || 10000);
const status = await new Promise((done) => {
  const child = spawn(
    'npx',
    // The bundler's cache is cleared unless the caller knows the settings are those it was filled with.
    ['expo', 'export', '--platform', 'web', '--output-dir', outDir, ...(process.env.ORVEL_KEEP_BUNDLER_CACHE === '1' ? [] : ['--clear'])],
    { cwd: root, env, stdio: 'inherit' },
  );
  child.on('error', (e) => {
    console.error(`build-web: cannot start the bundler: ${e.message}`);
    done(1);
  });
  child.on('exit', (code, signal) => done(code ?? (signal ? 1 : 0)));
});
clearInterval(ticker);
if (status !== 0) {
  console.error(`build-web: the bundle failed after ${seconds()} s`);
  process.exit(status);
}
console.log(`bundled in ${seconds()} s`);

// These static files carry deployment settings; fill them in the exported copy.
for (const file of ['.well-known/assetlinks.json', '.well-known/apple-app-site-association', 'privacy.html']) {
  const path = join(outDir, file);
  if (!existsSync(path)) continue;
  let text = readFileSync(path, 'utf8');
  for (const name of Object.keys(DEFAULTS)) text = text.split(`%${name}%`).join(env[name]);
  writeFileSync(path, text);
}
// The page's splash draws the gate's icon before the script runs: point it at the icon the bundle exported.
const icons = join(outDir, 'assets/assets');
const gateIcon = existsSync(icons) && readdirSync(icons).find((f) => /^icon-transparent\.[0-9a-f]+\.png$/.test(f));
if (!gateIcon) {
  console.error(`build-web: the gate's icon is missing from ${icons}`);
  process.exit(1);
}
const page = join(outDir, 'index.html');
writeFileSync(page, readFileSync(page, 'utf8').split('%ORVEL_GATE_ICON%').join(`/assets/assets/${gateIcon}`));
console.log(`interface exported to ${outDir}`);
