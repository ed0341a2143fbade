// AI assistance against the stand-in and its provider: the settings page, the configuration
// cascade, the card sheet's actions and drafting a card from the board.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, BOB, openApp, sessionFor } from './support/browser';
import { asAlice, base, boardFile, openBoard, openCardTile, projectRecord, requests } from './board-helpers';

const file = boardFile({
  beforeEach: async () => {
    await control.clearAi(base);
    await control.setAiBehaviour(base, { delayMs: 0, failStatus: null });
  },
  afterAll: () => control.setAiBehaviour(base, { delayMs: 0, failStatus: null }),
});
const SHOTS = process.env.ORVEL_AI_SHOTS || '';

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
  if (cfg) await asAlice(file.w, 'PUT', '/api/users/me/ai-config', cfg);
  else await asAlice(file.w, 'DELETE', '/api/users/me/ai-config');
}
const providerConfig = { ai_base_url: PROVIDER, ai_api_key: KEY, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null };

const LAPSED = JSON.stringify({ state: { etat: { enforced: true, active: false } }, version: 0 });

async function openAiPage(extra: { signedIn?: string | Awaited<ReturnType<typeof sessionFor>>; storage?: Record<string, string> } = {}) {
  file.app = await openApp(file.b.browser, { signedIn: extra.signedIn ?? file.w.session, path: '/reglages/ia', shell: true, storage: extra.storage });
  await file.app.page.waitForSelector('[data-testid="ai-config-section"]', { timeout: 15000 });
  return file.app;
}

/** Records, in the page's own clock, each label the Test button takes and when its element got it. */
async function recordTestLabels(page: Page) {
  await page.evaluate(() => {
    const seen: { label: string | null; at: number }[] = [];
    (window as any).__aiTestLabels = seen;
    const look = () => {
      const label = document.querySelector('[data-testid="ai-test"]')?.getAttribute('aria-label') ?? null;
      if (seen.length === 0 || seen[seen.length - 1].label !== label) seen.push({ label, at: performance.now() });
    };
    look();
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-label'] });
  });
}

/** How long, in page time, the Test button last kept this label before it changed. */
async function labelHeld(page: Page, label: string): Promise<number> {
  const seen = (await page.evaluate(() => (window as any).__aiTestLabels)) as { label: string | null; at: number }[];
  const i = seen.map((s) => s.label).lastIndexOf(label);
  if (i < 0 || i === seen.length - 1) throw new Error(`the Test button did not leave "${label}": ${JSON.stringify(seen)}`);
  return seen[i + 1].at - seen[i].at;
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
    expect(await page.getByTestId('ai-preset-Groq').getAttribute('aria-pressed')).toBe('true');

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

    await recordTestLabels(page);
    await page.getByTestId('ai-test').click();
    await page.waitForSelector('[data-testid="ai-test"][aria-label="It works!"]', { timeout: 5000 });
    const green = await page.getByTestId('ai-test').evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(green).toBe('rgb(34, 197, 94)');
    const [ping] = await control.aiRequests(base);
    expect(ping).toMatchObject({ via: 'provider', key: KEY, accepted: true, body: { model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'ping' }], max_tokens: 4 } });
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-settings-test-ok.png` });
    await page.waitForSelector('[data-testid="ai-test"][aria-label="Test"]', { timeout: 15000 });
    expect(await labelHeld(page, 'It works!')).toBeGreaterThan(2500);

    await page.getByTestId('ai-key').fill('sk-wrong');
    await page.getByTestId('ai-test').click();
    await page.waitForSelector('[data-testid="ai-test"][aria-label="Test failed"]', { timeout: 5000 });
    const red = await page.getByTestId('ai-test').evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(red).toBe('rgb(239, 68, 68)');
    await page.waitForSelector('[data-testid="ai-test"][aria-label="Test"]', { timeout: 15000 });
    expect(await labelHeld(page, 'Test failed')).toBeGreaterThan(2500);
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
    // The log keeps the key as its fingerprint.
    expect(put.json).toEqual({ ...providerConfig, ai_api_key: control.fingerprint(KEY) });
    // The reloaded answer reaches the page a moment after the stand-in logged its request.
    await waitFor('the reloaded address', async () => (await page.getByTestId('ai-base-url').inputValue()) === PROVIDER);
    // Always expanded on this page: the form stays.
    expect(await page.getByTestId('ai-key').count()).toBe(1);

    await control.clearRequests(base);
    await page.getByTestId('ai-remove').click();
    await waitFor('the reload', async () => (await aiGets()).length === 1);
    expect(dialogs[0]).toContain('Remove AI config');
    expect(dialogs[0]).toContain('Remove this configuration and use cascade?');
    expect((await requests({ method: 'DELETE' })).map((r) => r.pathname)).toEqual(['/api/users/me/ai-config']);
    await waitFor('empty fields', async () => (await page.getByTestId('ai-base-url').inputValue()) === '');
    expect(await asAlice(file.w, 'GET', '/api/users/me/ai-config')).toBeNull();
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
    await asAlice(file.w, 'PATCH', '/api/users/me/prefs', { useCommunityAi: 'false' });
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

// ---- the card sheet and the board ---------------------------------------------------------------

const aiConfigOf = (r: control.LoggedRequest) => r.pathname;
const providerCalls = async () => (await control.aiRequests(base)).filter((r) => r.via === 'provider');
const system = (body: any) => body.messages.find((m: any) => m.role === 'system').content as string;
const userMsg = (body: any) => body.messages.find((m: any) => m.role === 'user').content as string;

async function cardByTitle(project: string, title: string): Promise<any> {
  for (const c of file.w.project(project).columns) {
    const cards = await asAlice(file.w, 'GET', `/api/columns/${c.id}/cards`);
    const hit = cards.find((k: any) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

async function openCard(page: Page, project: string, type: string, title: string) {
  await page.getByTestId('tab-' + file.w.column(project, type).id).click();
  await page.waitForTimeout(400);
  await openCardTile(page, title);
}

async function withProvider(extra: Record<string, unknown> = {}) {
  await setUserConfig({ ...providerConfig, ...extra });
}

describe('the card sheet', () => {
  it('improve: the levels in order, the provider request, the editor text replaced and not saved', async () => {
    await withProvider();
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_someday', 'Apprendre le piano');
    await page.getByTestId('description-box').click();
    await control.clearRequests(base);
    await page.getByTestId('ai-improve').click();
    await waitFor('the improved text', async () => (await page.getByTestId('description-field').inputValue()).includes('Relu par'));
    expect(await page.getByTestId('description-field').inputValue()).toBe("Trouver un professeur près de chez moi.\n\n_Relu par l'IA de démonstration._");
    const perso = file.w.project(PERSO).id;
    expect((await requests({ method: 'GET' })).filter((r) => r.pathname.endsWith('/ai-config')).map(aiConfigOf)).toEqual([
      `/api/projects/${perso}/ai-config`,
      '/api/users/me/ai-config',
    ]);
    const [call] = await providerCalls();
    expect(call.key).toBe(KEY);
    expect(call.body).toMatchObject({ model: 'gpt-4o-mini', max_tokens: 1024 });
    expect((call.body as any).response_format).toBeUndefined();
    expect(system(call.body)).toMatch(/Respond in language code: en\.$/);
    expect(userMsg(call.body)).toBe(
      'Task title (context only, do not include in output): Apprendre le piano\n\nCurrent description to improve:\nTrouver un professeur près de chez moi.',
    );
    // Not saved: the user saves or cancels in the editor.
    expect((await requests()).filter((r) => r.method === 'PATCH')).toEqual([]);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-sheet-improved.png` });
  });

  it('labels: matched by trimmed lower-cased name, added one after the other, none invented, none twice', async () => {
    await withProvider({ ai_model: 'standin-model' });
    await control.scriptAi(base, [{ json: { labels: [' urgent', 'TRAVAIL', 'Inventé', 7, 'Maison'] } }]);
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    await control.clearRequests(base);
    await page.getByTestId('ai-labels').click();
    await waitFor('two labels', async () => (await requests({ method: 'POST' })).filter((r) => r.pathname.endsWith('/labels')).length === 2);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    const posted = (await requests({ method: 'POST' })).filter((r) => r.pathname.endsWith('/labels'));
    const names = Object.fromEntries((await asAlice(file.w, 'GET', `/api/projects/${file.w.project(PERSO).id}/labels`)).map((l: any) => [l.id, l.name]));
    expect(posted.map((r) => names[(r.json as any).labelId])).toEqual(['Travail', 'Urgent']);
    expect(posted[1].seq).toBeGreaterThan(posted[0].seq);
    expect(posted.every((r) => r.pathname === `/api/cards/${card.id}/labels`)).toBe(true);
    await waitFor('the chips', async () => (await page.getByTestId('card-labels').innerText()).includes('Urgent'));
    expect(await page.getByTestId('card-labels').innerText()).toContain('Travail');
    const [call] = await providerCalls();
    expect(call.body).toMatchObject({ model: 'standin-model', max_tokens: 512, response_format: { type: 'json_object' } });
    expect(system(call.body)).not.toContain('language code');
    expect(userMsg(call.body)).toBe('Title: Appeler le plombier\nDescription: None\n\nAvailable labels: Idée, Maison, Travail, Urgent');
  });

  it('checklist: one refused item leaves the created ones on screen, then "AI error"', async () => {
    await withProvider();
    await control.scriptAi(base, [{ json: { title: 'Étapes', items: ['Un', 'Deux', 3, 'Trois'] } }]);
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    await control.addFault(base, { method: 'POST', path: '/api/checklists/*/items', status: 403, times: 1 });
    await control.clearRequests(base);
    await page.getByTestId('ai-checklist').click();
    await waitFor('the error', async () => (await page.getByTestId('toast-banner').count()) > 0 && (await toast(page)) === 'AI error');
    const posts = (await requests({ method: 'POST' })).filter((r) => r.pathname.startsWith('/api/c'));
    expect(posts.filter((r) => r.pathname.endsWith('/checklists')).map((r) => r.json)).toEqual([{ title: 'Étapes' }]);
    expect(posts.filter((r) => r.pathname.endsWith('/items')).map((r) => (r.json as any).text).sort()).toEqual(['Deux', 'Trois', 'Un']);
    const sheet = await page.getByTestId('card-detail').innerText();
    expect(sheet.toLowerCase()).toContain('étapes');
    const shown = ['Un', 'Deux', 'Trois'].filter((x) => sheet.includes(x));
    expect(shown.length).toBe(2);
    // Pressing again would make a second checklist; the one made stays on the server with what it got.
    const detail = await asAlice(file.w, 'GET', `/api/cards/${(await cardByTitle(PERSO, 'Appeler le plombier')).id}`);
    expect(detail.checklists.map((c: any) => [c.title, c.items.length])).toEqual([['Étapes', 2]]);
    const [call] = await providerCalls();
    expect(call.body).toMatchObject({ max_tokens: 2048, response_format: { type: 'json_object' } });
  });

  it('in Korean the improvement and checklist prompts ask for "ko"; items show in the model order', async () => {
    await withProvider();
    await control.scriptAi(base, [{ content: '개선된 설명' }, { json: { items: ['하나', '둘', '셋'] } }]);
    file.app = await openApp(file.b.browser, {
      signedIn: file.w.session,
      path: '/tasks',
      shell: true,
      storage: { 'orvel-project': projectRecord(file.w.project(PERSO)), 'orvel-language': 'ko' },
    });
    const { page } = file.app;
    await page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
    await openCard(page, PERSO, 'gtd_someday', 'Apprendre le piano');
    await page.getByTestId('description-box').click();
    await page.getByTestId('ai-improve').click();
    await waitFor('the improved text', async () => (await page.getByTestId('description-field').inputValue()) === '개선된 설명');
    await page.getByTestId('ai-checklist').click();
    await waitFor('the items', async () => (await page.getByTestId('card-detail').innerText()).includes('셋'));
    const sheet = await page.getByTestId('card-detail').innerText();
    expect(sheet.indexOf('하나')).toBeLessThan(sheet.indexOf('둘'));
    expect(sheet.indexOf('둘')).toBeLessThan(sheet.indexOf('셋'));
    const [improve, checklist] = await providerCalls();
    expect(system(improve.body)).toContain('Respond in language code: ko.');
    expect(system(checklist.body)).toContain('Respond in language code: ko.');
    expect(system(checklist.body)).toMatch(/^You are a GTD assistant\. Break this task down/);
    // No title in the answer: the checklist takes the card's title.
    const card = await asAlice(file.w, 'GET', `/api/cards/${(await cardByTitle(PERSO, 'Apprendre le piano')).id}`);
    expect(card.checklists.map((c: any) => c.title)).toEqual(['Apprendre le piano']);
  });

  it("a card opened from search uses its own project's organisation provider, not the board's", async () => {
    await control.setAiBehaviour(base, { keys: [KEY, 'sk-org'] });
    await withProvider();
    const site = file.w.project(SITE);
    await asAlice(file.w, 'PUT', `/api/organisations/${site.owner_id}/ai-config`, { ...providerConfig, ai_api_key: 'sk-org' });
    file.app = await openApp(file.b.browser, {
      signedIn: file.w.session,
      path: '/search',
      shell: true,
      storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) },
    });
    const { page } = file.app;
    await page.waitForSelector('[data-testid="search-field"]', { timeout: 15000 });
    await page.getByTestId('search-field').fill('Maquette');
    const card = await cardByTitle(SITE, "Maquette de la page d'accueil");
    await page.getByTestId('result-' + card.id).click();
    await page.waitForSelector('[data-testid="ai-checklist"]', { timeout: 10000 });
    await page.waitForTimeout(300);
    await control.clearRequests(base);
    await page.getByTestId('ai-checklist').click();
    await waitFor('the checklist', async () => (await requests({ method: 'POST' })).some((r) => r.pathname.endsWith('/checklists')));
    expect((await requests({ method: 'GET' })).filter((r) => r.pathname.endsWith('/ai-config')).map(aiConfigOf)).toEqual([
      `/api/projects/${site.id}/ai-config`,
      `/api/organisations/${site.owner_id}/ai-config`,
      '/api/users/me/ai-config',
    ]);
    expect((await providerCalls()).map((r) => r.key)).toEqual(['sk-org']);
  });

  it('a level that cannot be read stops the action: "AI error" and nothing is sent', async () => {
    await withProvider();
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    const perso = file.w.project(PERSO).id;
    await control.addFault(base, { method: 'GET', path: `/api/projects/${perso}/ai-config`, status: 500, times: -1 });
    await control.clearRequests(base);
    await page.getByTestId('ai-checklist').click();
    await waitFor('the error', async () => (await page.getByTestId('toast-banner').count()) > 0 && (await toast(page)) === 'AI error', 15000);
    await control.clearFaults(base);
    expect((await requests({ method: 'GET' })).filter((r) => r.pathname.endsWith('/ai-config')).map(aiConfigOf)).toEqual(
      Array(4).fill(`/api/projects/${perso}/ai-config`),
    );
    expect(await control.aiRequests(base)).toEqual([]);
    expect((await requests({ method: 'POST' })).length).toBe(0);
  });

  it('an answer for a card no longer shown is dropped, and Improve does not replace text typed meanwhile', async () => {
    await withProvider();
    await control.setAiBehaviour(base, { delayMs: 1500 });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    await page.getByTestId('ai-checklist').click();
    await page.getByTestId('card-close').click();
    await page.waitForTimeout(300);
    await openCardTile(page, 'Réorganiser le garage');
    await waitFor('the first card checklist', async () => (await requests({ method: 'POST' })).some((r) => r.pathname.endsWith('/checklists')));
    await page.waitForTimeout(500);
    expect(await page.getByTestId('card-title').innerText()).toBe('Réorganiser le garage');
    expect(await page.getByTestId('card-detail').innerText()).not.toContain('Vérifier');

    await page.getByTestId('description-box').click();
    await page.getByTestId('description-field').fill('Trier les outils');
    await page.getByTestId('ai-improve').click();
    await page.getByTestId('description-field').fill('Trier les outils et les cartons');
    await waitFor('the answer', async () => (await providerCalls()).length === 2);
    await page.waitForTimeout(2000);
    expect(await page.getByTestId('description-field').inputValue()).toBe('Trier les outils et les cartons');
  });

  it('without any configuration: "AI config missing" and nothing is sent', async () => {
    await asAlice(file.w, 'PATCH', '/api/users/me/prefs', { useCommunityAi: 'false' });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    await control.clearRequests(base);
    await page.getByTestId('ai-checklist').click();
    expect(await toast(page)).toBe('AI config missing — configure it in settings');
    expect(await control.aiRequests(base)).toEqual([]);
    expect((await requests({ method: 'POST' })).length).toBe(0);
  });

  it('the community AI: one attempt without a model, a failure not sent again', async () => {
    // Alice's demo preferences switch the community AI on; no level is configured.
    await control.setAiBehaviour(base, { failStatus: 500 });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await openCard(page, PERSO, 'gtd_inbox', 'Appeler le plombier');
    await control.clearRequests(base);
    await page.getByTestId('ai-checklist').click();
    await waitFor('the error', async () => (await page.getByTestId('toast-banner').count()) > 0 && (await toast(page)) === 'AI error');
    await page.waitForTimeout(1500);
    expect((await requests({ path: '/api/ai/community/chat' })).length).toBe(1);
    const [call] = await control.aiRequests(base);
    expect(call.via).toBe('community');
    expect((call.body as any).model).toBeUndefined();
    expect(call.body).toMatchObject({ max_tokens: 2048, response_format: { type: 'json_object' } });
  });
});

describe('drafting a task from the board', () => {
  async function draft(page: Page, note: string) {
    await page.getByTestId('add-task').click();
    await page.getByTestId('quick-add').locator('input').fill(note);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-board-quick-add.png` });
    await control.clearRequests(base);
    await page.getByTestId('ai-draft').click();
  }

  it('the drafted task appears with its checklist and labels; the row closes', async () => {
    await withProvider();
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await draft(page, '  payer le loyer urgent ');
    await page.getByRole('button', { name: '✅ payer le loyer urgent' }).first().waitFor({ timeout: 10000 });
    expect(await page.getByTestId('quick-add').count()).toBe(0);
    const writes = (await requests()).filter((r) => r.method !== 'GET' && r.pathname.startsWith('/api/'));
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    expect(writes[0]).toMatchObject({ method: 'POST', pathname: `/api/columns/${inbox}/cards`, json: { title: '✅ payer le loyer urgent' } });
    const kinds = writes.slice(1).map((r) => `${r.method} ${r.pathname.split('/').slice(0, 3).join('/')} ${r.pathname.split('/').pop()}`);
    expect(kinds).toEqual([
      'POST /api/cards checklists',
      'POST /api/checklists items',
      'POST /api/checklists items',
      'POST /api/checklists items',
      'POST /api/cards labels',
    ]);
    const card = await cardByTitle(PERSO, '✅ payer le loyer urgent');
    const detail = await asAlice(file.w, 'GET', `/api/cards/${card.id}`);
    expect(detail.checklists.map((c: any) => [c.title, c.items.map((i: any) => i.text).sort()])).toEqual([['Étapes', ['Préparer', 'Réaliser', 'Vérifier']]]);
    expect(detail.labels.map((l: any) => l.name)).toEqual(['Urgent']);
    // No description in the draft: no PATCH.
    expect(writes.some((r) => r.method === 'PATCH')).toBe(false);
    const [call] = await providerCalls();
    expect(call.body).toMatchObject({ model: 'gpt-4o-mini', max_tokens: 2048, response_format: { type: 'json_object' } });
    expect(userMsg(call.body)).toBe('payer le loyer urgent');
    expect(system(call.body)).toContain('do not invent new labels): Idée, Maison, Travail, Urgent\n');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/ai-board-drafted.png` });
  });

  it('a step failing after the card exists: the row closes, the card opens, "AI error", one card only', async () => {
    await withProvider();
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await control.addFault(base, { method: 'POST', path: '/api/cards/*/checklists', status: 403, times: 1 });
    await draft(page, 'ranger la cave');
    await page.waitForSelector('[data-testid="card-detail"]', { timeout: 10000 });
    await waitFor('the sheet title', async () => (await page.getByTestId('card-title').innerText()) === '✅ ranger la cave');
    expect(await page.getByTestId('quick-add').count()).toBe(0);
    expect((await requests({ method: 'POST' })).filter((r) => r.pathname.endsWith('/cards')).length).toBe(1);
  });

  it('an answer that is not JSON: "AI error", no card, the row keeps its text', async () => {
    await withProvider();
    await control.scriptAi(base, [{ content: 'Voici votre tâche !' }]);
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const { page } = file.app;
    await draft(page, 'ranger la cave');
    expect(await toast(page)).toBe('AI error');
    expect(await page.getByTestId('quick-add').locator('input').inputValue()).toBe('ranger la cave');
    expect((await requests({ method: 'POST' })).filter((r) => r.pathname.startsWith('/api/')).length).toBe(0);
  });

  it('a member whose membership lapsed gets no AI buttons', async () => {
    const bob = await sessionFor(BOB);
    const st = await control.state(base);
    const bobs = st.projects.find((p) => p.owner_type === 'user' && p.owner_id === (bob.user as any).id)!;
    file.app = await openApp(file.b.browser, {
      signedIn: bob,
      path: '/tasks',
      shell: true,
      storage: { 'orvel-project': projectRecord(bobs as any), 'orvel-cotisation': LAPSED },
    });
    const { page } = file.app;
    await page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
    await page.getByTestId('add-task').click();
    await page.getByTestId('quick-add').locator('input').fill('note');
    expect(await page.getByTestId('ai-draft').count()).toBe(0);
  });
});
