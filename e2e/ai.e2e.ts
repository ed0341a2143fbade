// AI assistance against the stand-in and its provider: the settings page, the configuration
// cascade, the card sheet's actions and drafting a card from the board.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, BOB, launchBrowser, openApp, sessionFor, type AppPage, type LaunchedBrowser } from './support/browser';
import { asAlice, base, freshWorld, openBoard, openCardTile, requests, type World } from './board-helpers';

let b: LaunchedBrowser;
let w: World;
let app: AppPage | null = null;
const SHOTS = process.env.ORVEL_AI_SHOTS || '';

beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await app?.close();
  await b?.close();
  await control.clearFaults(base);
  await control.setAiBehaviour(base, { delayMs: 0, failStatus: null });
  await control.reset(base, 'empty');
});
beforeEach(async () => {
  await app?.close();
  app = null;
  w = await freshWorld();
  await control.clearAi(base);
  await control.setAiBehaviour(base, { delayMs: 0, failStatus: null });
});

const PROVIDER = `${base}/ai/v1`;
const KEY = 'sk-standin-test';
const PERSO = 'Personnel';
const SITE = 'Site web';

/** Collects the texts of the page's blocking dialogs, answering each in turn from `answers` (then `fallback`). */
function answerDialogs(page: Page, answers: boolean[] = [], fallback = true): string[] {
  const seen: string[] = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    const yes = answers.length ? answers.shift()! : fallback;
    void (yes ? d.accept() : d.dismiss());
  });
  return seen;
}

async function waitFor<T>(what: string, probe: () => Promise<T | null | undefined | false>, timeout = 10000): Promise<T> {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const toast = (page: Page) => page.getByTestId('toast-banner').innerText({ timeout: 10000 });

async function setUserConfig(cfg: Record<string, string | null> | null) {
  if (cfg) await asAlice(w, 'PUT', '/api/users/me/ai-config', cfg);
  else await asAlice(w, 'DELETE', '/api/users/me/ai-config');
}
const providerConfig = { ai_base_url: PROVIDER, ai_api_key: KEY, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null };

const LAPSED = JSON.stringify({ state: { etat: { enforced: true, active: false } }, version: 0 });

async function openAiPage(extra: { signedIn?: string | Awaited<ReturnType<typeof sessionFor>>; storage?: Record<string, string> } = {}) {
  app = await openApp(b.browser, { signedIn: extra.signedIn ?? w.session, path: '/reglages/ia', shell: true, storage: extra.storage });
  await app.page.waitForSelector('[data-testid="ai-config-section"]', { timeout: 15000 });
  return app;
}

const aiGets = async () =>
  (await requests({ method: 'GET' })).filter((r) => r.pathname.endsWith('/ai-config')).map((r) => r.pathname);

describe('the AI settings page', () => {
  it('fills the fields from the stored configuration, presets ask only over a typed address, and the key stays', async () => {
    await setUserConfig({ ...providerConfig, ai_model: 'my-model' });
    await control.clearRequests(base);
    const { page } = await openAiPage();
    await waitFor('fields', async () => (await page.getByTestId('ai-base-url').inputValue()) === PROVIDER);
    expect(await page.getByTestId('ai-model').inputValue()).toBe('my-model');
    expect(await page.getByTestId('ai-dot').getAttribute('aria-label')).toBe('Configured');
    const dialogs = answerDialogs(page, [false, true]);

    // Over a different address: asked, and declining changes nothing.
    await page.getByTestId('ai-preset-Groq').click();
    await waitFor('a question', async () => dialogs.length === 1);
    expect(dialogs[0]).toContain('Replace current config?');
    expect(dialogs[0]).toContain('Switching to Groq will overwrite the URL and model already entered. The API key is untouched.');
    expect(await page.getByTestId('ai-base-url').inputValue()).toBe(PROVIDER);

    // Accepted: address and model replaced, key untouched, the pill selected.
    await page.getByTestId('ai-preset-Groq').click();
    await waitFor('the preset', async () => (await page.getByTestId('ai-base-url').inputValue()) === 'https://api.groq.com/openai/v1');
    expect(await page.getByTestId('ai-model').inputValue()).toBe('llama-3.3-70b-versatile');
    expect(await page.getByTestId('ai-key').inputValue()).toBe(KEY);
    expect(await page.getByTestId('ai-preset-Groq').getAttribute('aria-selected')).toBe('true');

    // Fields that already hold the preset's values: no question.
    await page.getByTestId('ai-preset-Groq').click();
    await page.waitForTimeout(300);
    expect(dialogs.length).toBe(2);
    // Nothing was saved by choosing presets.
    expect((await requests({ method: 'PUT' })).length).toBe(0);
  });

  it('a preset over empty fields fills them without asking; Ollama is plain http on 11434', async () => {
    const { page } = await openAiPage();
    const dialogs = answerDialogs(page);
    await page.waitForSelector('[data-testid="ai-dot"]');
    expect(await page.getByTestId('ai-dot').getAttribute('aria-label')).toBe('Not configured');
    await page.getByTestId('ai-preset-Ollama').click();
    await waitFor('the preset', async () => (await page.getByTestId('ai-base-url').inputValue()) === 'http://localhost:11434/v1');
    expect(await page.getByTestId('ai-model').inputValue()).toBe('llama3.2');
    expect(dialogs).toEqual([]);
    // Preset order.
    const labels = await page.$$eval('[data-testid^="ai-preset-"]', (els) => els.map((e) => e.getAttribute('data-testid')!.slice(10)));
    expect(labels).toEqual(['OpenAI', 'Mistral', 'Groq', 'OpenRouter', 'Ollama']);
  });

  it('Test goes green with the right key and red with a wrong one, each for 3 s; a blank model sends gpt-4o-mini', async () => {
    const { page } = await openAiPage();
    await page.getByTestId('ai-base-url').fill(PROVIDER);
    // Typing a key lights the dot and shows Remove before anything is saved.
    expect(await page.getByTestId('ai-remove').count()).toBe(0);
    await page.getByTestId('ai-key').fill(KEY);
    expect(await page.getByTestId('ai-dot').getAttribute('aria-label')).toBe('Configured');
    expect(await page.getByTestId('ai-remove').count()).toBe(1);

    await page.getByTestId('ai-test').click();
    await page.waitForSelector('[data-testid="ai-test"][aria-label="It works!"]', { timeout: 5000 });
    const green = await page.getByTestId('ai-test').evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(green).toBe('rgb(34, 197, 94)');
    const [ping] = await control.aiRequests(base);
    expect(ping).toMatchObject({ via: 'provider', key: KEY, accepted: true, body: { model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'ping' }], max_tokens: 4 } });
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-settings-test-ok.png` });

    await page.getByTestId('ai-key').fill('sk-wrong');
    await page.getByTestId('ai-test').click();
    const failedAt = Date.now();
    await page.waitForSelector('[data-testid="ai-test"][aria-label="Test failed"]', { timeout: 5000 });
    const red = await page.getByTestId('ai-test').evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(red).toBe('rgb(239, 68, 68)');
    await page.waitForSelector('[data-testid="ai-test"][aria-label="Test"]', { timeout: 6000 });
    expect(Date.now() - failedAt).toBeGreaterThan(2500);
    // Emptying the key hides Remove again.
    await page.getByTestId('ai-key').fill('');
    expect(await page.getByTestId('ai-remove').count()).toBe(0);
  });

  it('Save sends the six fields trimmed, blanks as null, and reloads; Remove asks, deletes and reloads', async () => {
    const { page } = await openAiPage();
    const dialogs = answerDialogs(page);
    await page.waitForSelector('[data-testid="ai-dot"]');
    await page.getByTestId('ai-base-url').fill(`  ${PROVIDER}  `);
    await page.getByTestId('ai-key').fill(` ${KEY} `);
    await page.getByTestId('ai-stt-model').fill('   ');
    await control.clearRequests(base);
    await page.getByTestId('ai-save').click();
    await waitFor('the reload', async () => (await aiGets()).length === 1);
    const [put] = await requests({ method: 'PUT' });
    expect(put.pathname).toBe('/api/users/me/ai-config');
    expect(put.json).toEqual({ ...providerConfig });
    expect(await page.getByTestId('ai-base-url').inputValue()).toBe(PROVIDER);
    // Always expanded on this page: the form stays.
    expect(await page.getByTestId('ai-key').count()).toBe(1);

    await control.clearRequests(base);
    await page.getByTestId('ai-remove').click();
    await waitFor('the reload', async () => (await aiGets()).length === 1);
    expect(dialogs[0]).toContain('Remove AI config');
    expect(dialogs[0]).toContain('Remove this configuration and use cascade?');
    expect((await requests({ method: 'DELETE' })).map((r) => r.pathname)).toEqual(['/api/users/me/ai-config']);
    await waitFor('empty fields', async () => (await page.getByTestId('ai-base-url').inputValue()) === '');
    expect(await asAlice(w, 'GET', '/api/users/me/ai-config')).toBeNull();
  });

  it('typed text survives a token refresh', async () => {
    const { page } = await openAiPage();
    await page.waitForSelector('[data-testid="ai-dot"]');
    await page.getByTestId('ai-base-url').fill('https://typed.example/v1');
    await control.clearRequests(base);
    await control.expireTokens(base, ALICE);
    // Any call now refreshes the token: the community switch's preference save does.
    await page.getByTestId('community-ai-switch').click();
    await waitFor('the refresh', async () => (await requests({ path: '/api/auth/refresh' })).length > 0);
    await page.waitForTimeout(500);
    expect(await aiGets()).toEqual([]);
    expect(await page.getByTestId('ai-base-url').inputValue()).toBe('https://typed.example/v1');
  });

  it('the community switch saves only useCommunityAi, and the quota line follows it', async () => {
    await asAlice(w, 'PATCH', '/api/users/me/prefs', { useCommunityAi: 'false' });
    await control.setCommunity(base, { limit: 20, used: 8, user: ALICE });
    const { page } = await openAiPage();
    await page.waitForSelector('[data-testid="community-ai-section"]');
    expect(await page.getByTestId('community-ai-quota').count()).toBe(0);
    await control.clearRequests(base);
    await page.getByTestId('community-ai-switch').click();
    await page.waitForSelector('[data-testid="community-ai-quota"]');
    expect(await page.getByTestId('community-ai-quota').innerText()).toBe('12/20 requests left today (resets at noon)');
    const [on] = await requests({ method: 'PATCH', path: '/api/users/me/prefs' });
    expect(on.json).toEqual({ useCommunityAi: 'true' });
    await page.getByTestId('community-ai-switch').click();
    await waitFor('the second save', async () => (await requests({ method: 'PATCH', path: '/api/users/me/prefs' })).length === 2);
    expect((await requests({ method: 'PATCH', path: '/api/users/me/prefs' }))[1].json).toEqual({ useCommunityAi: 'false' });
    expect(await page.getByTestId('community-ai-quota').count()).toBe(0);
    // The status is read once per display.
    expect((await requests({ path: '/api/ai/community/status' })).length).toBe(0);
  });

  it('a user whose membership lapsed sees the title and the members-only notice, and nothing is asked', async () => {
    const bob = await sessionFor(BOB);
    await control.clearRequests(base);
    // The last known state says lapsed (an unknown state offers the features until the server answers).
    const { page } = await openAiPage({ signedIn: bob, storage: { 'orvel-cotisation': LAPSED } });
    await page.waitForSelector('[data-testid="mention-reservee"]', { timeout: 10000 });
    const text = await page.getByTestId('ai-config-section').innerText();
    expect(text).toContain('PERSONAL AI');
    expect(text).toContain('Reserved for Marrowvale members');
    expect(text).toContain('The association pays for the computing behind AI.');
    expect(await page.getByTestId('ai-base-url').count()).toBe(0);
    expect(await page.getByTestId('community-ai-section').count()).toBe(0);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-settings-non-member.png` });
    expect(await aiGets()).toEqual([]);
    expect((await requests({ path: '/api/ai/community/status' })).length).toBe(0);
  });
});
