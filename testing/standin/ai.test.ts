// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEFAULT_AI_KEY } from './ai';
import { DEMO } from './seed';
import { ALICE, BOB, as, control, send, useStandin } from './testkit';

const s = useStandin('demo');

const CONFIG = { ai_base_url: ' http://127.0.0.1:1/ai/v1 ', ai_api_key: 'sk-1', ai_model: '', stt_base_url: null, stt_api_key: null, stt_model: null };
const SAVED = { ai_base_url: 'http://127.0.0.1:1/ai/v1', ai_api_key: 'sk-1', ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null };

async function levels() {
  const alice = await as(s.url);
  const bob = await as(s.url, BOB);
  const projects = (await alice.call('GET', '/api/projects')).json as any[];
  const site = projects.find((p) => p.name === DEMO.orgProject);
  return {
    alice,
    bob,
    paths: {
      user: '/api/users/me/ai-config',
      project: `/api/projects/${site.id}/ai-config`,
      organisation: `/api/organisations/${site.owner_id}/ai-config`,
    } as Record<string, string>,
  };
}

describe('AI configuration levels', () => {
  it.each(['user', 'project', 'organisation'])('%s level: missing is 200 null, then saved, read and removed', async (level) => {
    const { alice, paths } = await levels();
    const empty = await alice.call('GET', paths[level]);
    expect([empty.status, empty.text]).toEqual([200, 'null']);
    expect((await alice.call('PUT', paths[level], CONFIG)).status).toBe(200);
    expect((await alice.call('GET', paths[level])).json).toEqual(SAVED);
    expect((await alice.call('DELETE', paths[level])).status).toBe(200);
    expect((await alice.call('GET', paths[level])).text).toBe('null');
  });

  it.each([
    ['project', 403],
    ['organisation', 403],
    ['user', 200],
  ])('an ordinary member writing the %s level gets %i, and may read it', async (level, status) => {
    const { bob, paths } = await levels();
    expect((await bob.call('PUT', paths[level], CONFIG)).status).toBe(status);
    expect((await bob.call('GET', paths[level])).status).toBe(200);
  });

  it('refuses a field of the wrong type', async () => {
    const { alice, paths } = await levels();
    expect((await alice.call('PUT', paths.user, { ...CONFIG, ai_api_key: 42 })).status).toBe(400);
    expect((await alice.call('GET', paths.user)).text).toBe('null');
  });
});

describe('community AI', () => {
  it('answers chat completions and counts down the daily quota', async () => {
    const { alice } = await levels();
    await control.setCommunity(s.url, { limit: 2 });
    expect((await alice.call('GET', '/api/ai/community/status')).json).toEqual({ available: true, remaining: 2, limit: 2 });
    const chat = { messages: [{ role: 'system', content: 'Respond ONLY with a JSON object: {"labels":["exact label name", "..."]}.' }, { role: 'user', content: 'Carte' }], response_format: { type: 'json_object' }, max_tokens: 512 };
    const r = await alice.call('POST', '/api/ai/community/chat', chat);
    expect(JSON.parse(r.json.choices[0].message.content)).toEqual({ labels: [] });
    await alice.call('POST', '/api/ai/community/chat', chat);
    expect((await alice.call('GET', '/api/ai/community/status')).json.remaining).toBe(0);
    const over = await alice.call('POST', '/api/ai/community/chat', chat);
    expect([over.status, over.text]).toEqual([429, "Quota de l'IA communautaire atteint pour aujourd'hui"]);
    expect((await control.aiRequests(s.url)).filter((x) => x.via === 'community')).toHaveLength(2);
  });

  it('a failed community answer keeps the quota and reaches the client as a text error', async () => {
    const { alice } = await levels();
    await control.scriptAi(s.url, [{ status: 502, error: 'Fournisseur indisponible' }]);
    const r = await alice.call('POST', '/api/ai/community/chat', { messages: [{ role: 'user', content: 'x' }] });
    expect([r.status, r.text]).toEqual([502, 'Fournisseur indisponible']);
    expect((await alice.call('GET', '/api/ai/community/status')).json.remaining).toBe(20);
  });

  it('gives the quota back the next day on the clock', async () => {
    const { alice } = await levels();
    await control.setClock(s.url, { now: Date.UTC(2026, 11, 16, 10) });
    await control.setCommunity(s.url, { used: 20, user: ALICE.email });
    expect((await alice.call('GET', '/api/ai/community/status')).json.remaining).toBe(0);
    await control.setClock(s.url, { advanceMs: 24 * 3600 * 1000 });
    expect((await alice.call('GET', '/api/ai/community/status')).json.remaining).toBe(20);
  });

  it('is unavailable to a lapsed member', async () => {
    const { bob } = await levels();
    expect((await bob.call('GET', '/api/ai/community/status')).json.available).toBe(false);
  });
});

describe('stand-in AI provider', () => {
  const ask = (key: string | undefined, body: unknown) =>
    send(s.url, 'POST', '/ai/v1/chat/completions', { token: key, body });
  const ping = { model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'ping' }], max_tokens: 4 };

  it.each([
    ['the default key', DEFAULT_AI_KEY, 200],
    ['a wrong key', 'sk-wrong', 401],
    ['no key', undefined, 401],
  ])('checks the bearer key: %s', async (_n, key, status) => {
    const r = await ask(key, ping);
    expect(r.status).toBe(status);
    if (status === 200) expect(r.json).toMatchObject({ object: 'chat.completion', model: 'gpt-4o-mini', choices: [{ message: { role: 'assistant', content: 'pong' } }] });
    else expect(r.json.error.message).toMatch(/API key/);
  });

  it.each([
    ['a task draft', 'checklist_items', ['title', 'description', 'checklist_title', 'checklist_items', 'labels']],
    ['a checklist', 'Respond ONLY with a JSON object: {"title":"...","items":["...","..."]}.', ['title', 'items']],
    ['anything else', 'Be helpful.', ['answer']],
  ])('answers valid JSON for %s when json_object is asked', async (_n, system, keys) => {
    const r = await ask(DEFAULT_AI_KEY, { messages: [{ role: 'system', content: system }, { role: 'user', content: 'Repeindre la cuisine' }], response_format: { type: 'json_object' } });
    expect(Object.keys(JSON.parse(r.json.choices[0].message.content))).toEqual(keys);
  });

  it.each([
    ['labels named in the card', 'Pick every relevant label. {"labels":["exact label name", "..."]}', 'Title: Bug du menu\nDescription: None\n\nAvailable labels: Bug, Design', { labels: ['Bug'] }],
    ['the first label when none is named', 'Pick every relevant label. {"labels":[]}', 'Title: Rien\nDescription: None\n\nAvailable labels: Bug, Design', { labels: ['Bug'] }],
    ['no labels when none are offered', 'Pick every relevant label. {"labels":[]}', 'Title: Rien\nDescription: None\n\nAvailable labels: None', { labels: [] }],
  ])('suggests %s by default', async (_n, system, user, expected) => {
    const r = await ask(DEFAULT_AI_KEY, { messages: [{ role: 'system', content: system }, { role: 'user', content: user }], response_format: { type: 'json_object' } });
    expect(JSON.parse(r.json.choices[0].message.content)).toEqual(expected);
  });

  it('improves a description by default from the text under improvement only', async () => {
    const user = 'Task title (context only, do not include in output): Courses\n\nCurrent description to improve:\nlait, pain';
    const r = await ask(DEFAULT_AI_KEY, { messages: [{ role: 'system', content: 'Improve.' }, { role: 'user', content: user }] });
    expect(r.json.choices[0].message.content).toBe("lait, pain\n\n_Relu par l'IA de démonstration._");
  });

  it('plays scripted answers in order, then falls back to the default', async () => {
    await control.scriptAi(s.url, [{ content: 'premier' }, { json: { labels: ['Bug'] } }, { status: 500, error: 'boom' }]);
    const contents = [];
    for (let i = 0; i < 4; i++) {
      const r = await ask(DEFAULT_AI_KEY, ping);
      contents.push(r.status === 200 ? r.json.choices[0].message.content : `${r.status} ${r.json.error.message}`);
    }
    expect(contents).toEqual(['premier', '{"labels":["Bug"]}', '500 boom', 'pong']);
    const recorded = await control.aiRequests(s.url);
    expect(recorded.map((x) => [x.via, x.key, x.accepted])).toEqual(Array(4).fill(['provider', DEFAULT_AI_KEY, true]));
    expect(recorded[0].body).toEqual(ping);
  });

  it('can be made slow, made to fail, and given other keys', async () => {
    await control.setAiBehaviour(s.url, { delayMs: 300, failStatus: 503, keys: ['sk-other'] });
    const t0 = Date.now();
    const r = await ask('sk-other', ping);
    expect([r.status, Date.now() - t0 >= 280]).toEqual([503, true]);
    expect((await ask(DEFAULT_AI_KEY, ping)).status).toBe(401);
    await control.setAiBehaviour(s.url, { delayMs: 0, failStatus: null });
    expect((await ask('sk-other', ping)).status).toBe(200);
  });

  it('refuses a request without messages with 400', async () => {
    expect((await ask(DEFAULT_AI_KEY, { model: 'x' })).status).toBe(400);
  });
});
