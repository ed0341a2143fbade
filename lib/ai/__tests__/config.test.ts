import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  AiConfigUnreadable,
  chatCompletion,
  configIaVide,
  hasAiConfig,
  PROVIDER_TIMEOUT_MS,
  readAiConfigLevel,
  resolveAiConfig,
  type AiConfig,
} from '../config';
import type { ApiFn } from '../../types';

const P = '/api/projects/p1/ai-config';
const O = '/api/organisations/o1/ai-config';
const U = '/api/users/me/ai-config';

/** A call function answering GETs from a table; a value of 'throw' rejects. */
function fakeApi(levels: Record<string, unknown>) {
  const calls: { method: string; path: string; body?: unknown; options?: unknown }[] = [];
  const api = (async (method: string, path: string, body?: unknown, options?: unknown) => {
    calls.push({ method, path, body, options });
    const v = levels[path];
    if (v === 'throw') throw new Error('500 from ' + path);
    return v === undefined ? null : v;
  }) as unknown as ApiFn;
  return { api, calls };
}

const full = (url: string, key = 'k-' + url, model: string | null = null): Partial<AiConfig> => ({ ai_base_url: url, ai_api_key: key, ai_model: model });

describe('resolveAiConfig', () => {
  it.each([
    {
      name: 'the project level wins over the user level',
      levels: { [P]: full('https://p'), [U]: full('https://u') },
      owner: ['user', 'u1'],
      community: false,
      want: { ai_base_url: 'https://p', ai_api_key: 'k-https://p' },
      usable: true,
    },
    {
      name: 'an address without a key still wins, and is not usable',
      levels: { [P]: { ai_base_url: 'https://p', ai_api_key: null }, [U]: full('https://u') },
      owner: ['user', 'u1'],
      community: true,
      want: { ai_base_url: 'https://p', ai_api_key: null },
      usable: false,
    },
    {
      name: 'the organisation level comes before the user level',
      levels: { [P]: {}, [O]: full('https://o', 'ko', 'm-o'), [U]: full('https://u') },
      owner: ['organisation', 'o1'],
      community: false,
      want: { ai_base_url: 'https://o', ai_api_key: 'ko', ai_model: 'm-o' },
      usable: true,
    },
    {
      name: 'no address anywhere and community on: the community AI',
      levels: { [P]: null, [U]: { ai_base_url: '', ai_api_key: 'stray' } },
      owner: ['user', 'u1'],
      community: true,
      want: { community: true, ai_base_url: null, ai_api_key: null, ai_model: null },
      usable: true,
    },
    {
      name: 'no address anywhere and community off: nothing usable',
      levels: { [P]: null, [U]: null },
      owner: ['user', 'u1'],
      community: false,
      want: configIaVide(),
      usable: false,
    },
    {
      name: 'a provider at any level beats the community AI',
      levels: { [U]: full('https://u') },
      owner: ['user', 'u1'],
      community: true,
      want: { ai_base_url: 'https://u' },
      usable: true,
    },
    {
      name: 'speech-to-text fields come from their own level',
      levels: { [P]: { stt_base_url: 'https://stt-p', stt_model: 'whisper-1' }, [U]: full('https://u') },
      owner: ['user', 'u1'],
      community: false,
      want: { ai_base_url: 'https://u', stt_base_url: 'https://stt-p', stt_model: 'whisper-1', stt_api_key: null },
      usable: true,
    },
  ])('$name', async ({ levels, owner, community, want, usable }) => {
    const { api } = fakeApi(levels);
    const got = await resolveAiConfig(api, 'p1', owner[0], owner[1], community, true);
    expect(got).toMatchObject(want);
    if (!('community' in want)) expect(got.community).toBeUndefined();
    expect(hasAiConfig(got)).toBe(usable);
  });

  it.each([
    { name: 'organisation project', args: ['p1', 'organisation', 'o1'], paths: [P, O, U] },
    { name: 'user project', args: ['p1', 'user', 'u1'], paths: [P, U] },
    { name: 'organisation without a known owner id', args: ['p1', 'organisation', null], paths: [P, U] },
    { name: 'no project', args: ['', 'organisation', 'o1'], paths: [O, U] },
  ])('asks the levels one after the other, silent only ($name)', async ({ args, paths }) => {
    const order: string[] = [];
    let open = 0;
    const api = (async (_m: string, path: string, _b: unknown, options: unknown) => {
      expect(open).toBe(0);
      expect(options).toEqual({ silent: true });
      open++;
      order.push(path);
      await new Promise((r) => setTimeout(r, 1));
      open--;
      return null;
    }) as unknown as ApiFn;
    await resolveAiConfig(api, args[0], args[1], args[2], false);
    expect(order).toEqual(paths);
  });

  it('asks nothing when reserved features are not usable, even with a complete level', async () => {
    const { api, calls } = fakeApi({ [U]: full('https://u') });
    const got = await resolveAiConfig(api, 'p1', 'user', 'u1', true, false);
    expect(calls).toEqual([]);
    expect(got).toEqual(configIaVide());
    expect(hasAiConfig(got)).toBe(false);
  });

  it('a level that cannot be read stops the cascade instead of falling through to the next one', async () => {
    const { api, calls } = fakeApi({ [P]: null, [O]: 'throw', [U]: full('https://u') });
    await expect(resolveAiConfig(api, 'p1', 'organisation', 'o1', true)).rejects.toBeInstanceOf(AiConfigUnreadable);
    expect(calls.map((c) => c.path)).toEqual([P, O]);
  });
});

describe('empty levels', () => {
  it.each([
    ['null', null],
    ['an empty object', {}],
    ['an object of nulls', { ai_base_url: null, ai_api_key: null, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null }],
    ['a non-object answer', 'nothing'],
    ['fields of other types', { ai_base_url: 3, ai_api_key: true }],
  ])('%s reads as an empty level', async (_name, answer) => {
    expect(readAiConfigLevel(answer)).toEqual(configIaVide());
    const { api } = fakeApi({ [P]: answer, [U]: full('https://u') });
    expect((await resolveAiConfig(api, 'p1', 'user', 'u1', false)).ai_base_url).toBe('https://u');
  });

  it('the empty configuration has six null fields and no community', () => {
    expect(configIaVide()).toEqual({ ai_base_url: null, ai_api_key: null, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null });
  });
});

describe('chatCompletion', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const request = { messages: [{ role: 'user' as const, content: 'hi' }], max_tokens: 4 };

  it.each([
    { model: null, sent: 'gpt-4o-mini' },
    { model: '', sent: 'gpt-4o-mini' },
    { model: 'llama3.2', sent: 'llama3.2' },
  ])('sends the model $sent (stored: $model), the bearer key and every member of the request', async ({ model, sent }) => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ choices: [{ message: { content: 'pong' } }] }), { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    const config = { ...configIaVide(), ai_base_url: 'https://prov/v1', ai_api_key: 'sk-1', ai_model: model };
    const { api, calls } = fakeApi({});
    const answer = await chatCompletion(api, config, request);
    expect(answer.choices?.[0].message?.content).toBe('pong');
    expect(calls).toEqual([]);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('https://prov/v1/chat/completions');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer sk-1' });
    expect(JSON.parse(String(init.body))).toEqual({ model: sent, ...request });
  });

  it("a provider's 401 throws with the provider's text", async () => {
    vi.stubGlobal('fetch', async () => new Response('{"error":"invalid key"}', { status: 401 }));
    const config = { ...configIaVide(), ai_base_url: 'https://prov/v1', ai_api_key: 'bad' };
    await expect(chatCompletion(fakeApi({}).api, config, request)).rejects.toThrow('{"error":"invalid key"}');
  });

  it('a provider that never answers is given up after 120 s', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) =>
      new Promise((_ok, fail) => init.signal?.addEventListener('abort', () => fail(new DOMException('aborted', 'AbortError')))),
    );
    const config = { ...configIaVide(), ai_base_url: 'https://prov/v1', ai_api_key: 'k' };
    const done = chatCompletion(fakeApi({}).api, config, request).then(
      () => 'answered',
      () => 'failed',
    );
    await vi.advanceTimersByTimeAsync(PROVIDER_TIMEOUT_MS - 1);
    let state = 'pending';
    void done.then((s) => (state = s));
    await vi.advanceTimersByTimeAsync(0);
    expect(state).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(await done).toBe('failed');
  });

  it("a provider whose body never ends is given up 120 s after the request", async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', async () => ({ status: 200, ok: true, headers: new Headers(), text: () => new Promise<string>(() => undefined) }));
    const config = { ...configIaVide(), ai_base_url: 'https://prov/v1', ai_api_key: 'k' };
    let state = 'pending';
    const done = chatCompletion(fakeApi({}).api, config, request).then(
      () => (state = 'answered'),
      () => (state = 'failed'),
    );
    await vi.advanceTimersByTimeAsync(PROVIDER_TIMEOUT_MS - 1);
    expect(state).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(state).toBe('failed');
  });

  it('the community road: one attempt through the call function, silent, 60 s, the request without a model', async () => {
    const calls: unknown[] = [];
    const spy = vi.fn(async (...args: unknown[]) => {
      calls.push({ method: args[0] as string, path: args[1] as string, body: args[2], options: args[3] });
      return { choices: [{ message: { content: 'ok' } }] };
    });
    await chatCompletion(spy as unknown as ApiFn, { ...configIaVide(), community: true }, request);
    expect(calls).toEqual([
      { method: 'POST', path: '/api/ai/community/chat', body: request, options: { silent: true, noRetry: true, timeoutMs: 60000 } },
    ]);
  });

  it('the community road fails when the session has expired (the call function answers null)', async () => {
    await expect(chatCompletion(fakeApi({}).api, { ...configIaVide(), community: true }, request)).rejects.toThrow();
  });
});
