// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { routes } from './api';
import { ALICE, as, control, send, signIn, useStandin } from './testkit';

const s = useStandin('demo');

const fill = (path: string, id: string) => path.replace(/:[a-zA-Z]+/g, id);
const paramRoutes = routes.filter((r) => r.path.includes(':'));

describe('preflight and CORS', () => {
  it.each([
    ['/api/cards/c1', 'PATCH'],
    ['/api/auth/login', 'POST'],
    ['/api/attachments/a1/download', 'GET'],
    ['/ai/v1/chat/completions', 'POST'],
    ['/web/announcements.json', 'GET'],
    ['/nowhere/at/all', 'DELETE'],
  ])('OPTIONS %s allows %s with authorization and content-type', async (path, method) => {
    const r = await send(s.url, 'OPTIONS', path, {
      headers: { Origin: 'orvel-asset://orvel.localhost', 'Access-Control-Request-Method': method, 'Access-Control-Request-Headers': 'authorization,content-type' },
    });
    expect(r.status).toBe(204);
    expect(r.headers.get('access-control-allow-origin')).toBe('*');
    expect(r.headers.get('access-control-allow-headers')).toBe('authorization, content-type');
    expect(r.headers.get('access-control-allow-methods')).toContain('PATCH');
    expect(r.headers.get('access-control-allow-methods')).toContain(method);
  });

  it('puts the CORS origin on answers, errors and downloads alike', async () => {
    for (const r of [await send(s.url, 'GET', '/api/projects'), await send(s.url, 'GET', '/web/env.js')])
      expect(r.headers.get('access-control-allow-origin')).toBe('*');
  });
});

describe('bad input never crashes', () => {
  it.each(paramRoutes.map((r) => [r.method, r.path] as const))('%s %s with an unknown id answers 404 text', async (method, path) => {
    const alice = await signIn(s.url);
    const r = await send(s.url, method, fill(path, 'nope'), { token: alice.accessToken, body: method === 'GET' ? undefined : {} });
    expect(r.status).toBe(404);
    expect(r.text).toMatch(/introuvable/);
  });

  it('every endpoint given malformed JSON or an empty body answers without a server error', async () => {
    const st = await control.state(s.url);
    const alice = await signIn(s.url);
    const project = st.projects.find((p) => p.name === 'Personnel')!;
    const ids: Record<string, string> = { id: project.id, userId: st.users[1].id, token: st.invitations[0].token, labelId: 'x' };
    for (const route of routes.filter((r) => r.method !== 'GET' && r.method !== 'DELETE')) {
      const path = route.path.replace(/:([a-zA-Z]+)/g, (_m, k) => ids[k] ?? project.id);
      const bad = await send(s.url, route.method, path, { token: alice.accessToken, raw: '{"oops', headers: { 'Content-Type': 'application/json' } });
      expect([route.path, bad.status < 500]).toEqual([route.path, true]);
      expect(bad.status).not.toBe(200);
      expect(bad.text.length).toBeGreaterThan(0);
      const empty = await send(s.url, route.method, path, { token: alice.accessToken, body: {} });
      expect([route.path, empty.status < 500]).toEqual([route.path, true]);
      if (empty.status >= 200 && empty.status < 300) expect(() => JSON.parse(empty.text)).not.toThrow();
      else expect(empty.text.length).toBeGreaterThan(0);
    }
  });

  it.each([
    ['malformed JSON', '{"title":', 400, /JSON invalide/],
    ['a JSON array', '[1,2]', 400, /objet JSON/],
    ['a missing field', '{}', 400, /title/],
    ['a blank title', '{"title":"   "}', 400, /title/],
  ])('card creation with %s', async (_n, raw, status, text) => {
    const st = await control.state(s.url);
    const inbox = st.projects[0].columns[0].id;
    const alice = await signIn(s.url);
    const r = await send(s.url, 'POST', `/api/columns/${inbox}/cards`, { token: alice.accessToken, raw, headers: { 'Content-Type': 'application/json' } });
    expect(r.status).toBe(status);
    expect(r.text).toMatch(text);
  });

  it('writes nothing when one field of a card update is bad', async () => {
    const alice = await as(s.url);
    const st = await control.state(s.url);
    const col = st.projects[0].columns[0].id;
    const card = (await alice.call('GET', `/api/columns/${col}/cards`)).json[0];
    const r = await alice.call('PATCH', `/api/cards/${card.id}`, { title: 'Nouveau titre', column_id: 'ailleurs' });
    expect(r.status).toBe(400);
    expect((await alice.call('GET', `/api/cards/${card.id}`)).json.title).toBe(card.title);
  });

  it.each([
    ['an unknown API path', 'GET', '/api/nothing', 404],
    ['a known path with another method', 'PUT', '/api/projects', 405],
    ['a path outside every host', 'GET', '/elsewhere', 404],
  ])('%s', async (_n, method, path, status) => {
    const alice = await signIn(s.url);
    const r = await send(s.url, method, path, { token: alice.accessToken });
    expect(r.status).toBe(status);
    expect(r.text.length).toBeGreaterThan(0);
  });
});

describe('fault injection', () => {
  it.each([
    ['status and body for the next two requests', { method: 'GET', path: '/api/projects', status: 503, body: 'Maintenance', times: 2 }, [[503, 'Maintenance'], [503, 'Maintenance'], [200, null]]],
    ['a wildcard path', { path: '/api/projects*', status: 500 }, [[500, 'Panne simulée (500)'], [200, null]]],
    ['an HTML error page', { path: '/api/projects', status: 502, html: true }, [[502, '<!DOCTYPE html>'], [200, null]]],
    ['an HTML page with status 200', { path: '/api/projects', html: true, body: '<html>portail</html>' }, [[200, '<html>portail</html>'], [200, null]]],
    ['another method only', { method: 'POST', path: '/api/projects', status: 500 }, [[200, null]]],
  ])('%s', async (_n, fault, expected) => {
    const alice = await signIn(s.url);
    await control.addFault(s.url, fault);
    for (const [status, body] of expected) {
      const r = await send(s.url, 'GET', '/api/projects', { token: alice.accessToken });
      expect(r.status).toBe(status);
      if (body) expect(r.text.startsWith(body as string)).toBe(true);
      else expect(Array.isArray(r.json)).toBe(true);
    }
  });

  it('keeps a fault with times -1 until cleared, and never touches the preflight', async () => {
    await control.addFault(s.url, { path: '/api/*', status: 500, times: -1 });
    for (let i = 0; i < 3; i++) expect((await send(s.url, 'GET', '/api/projects')).status).toBe(500);
    expect((await send(s.url, 'OPTIONS', '/api/projects')).status).toBe(204);
    await control.clearFaults(s.url);
    expect((await send(s.url, 'GET', '/api/projects')).status).toBe(401);
  });

  it('delays the head, then answers as usual', async () => {
    const alice = await signIn(s.url);
    await control.addDelay(s.url, '/api/users/me/membership', 400);
    const t0 = Date.now();
    const r = await send(s.url, 'GET', '/api/users/me/membership', { token: alice.accessToken });
    expect(Date.now() - t0).toBeGreaterThanOrEqual(380);
    expect(r.json).toEqual({ enforced: true, active: true });
    const t1 = Date.now();
    await send(s.url, 'GET', '/api/users/me/membership', { token: alice.accessToken });
    expect(Date.now() - t1).toBeLessThan(300);
  });

  it('a delay long enough for a 5 s time-out lets the client give up', async () => {
    await control.addDelay(s.url, '/api/projects', 6000);
    await expect(fetch(`${s.url}/api/projects`, { signal: AbortSignal.timeout(300) })).rejects.toThrow();
    await control.clearFaults(s.url);
  });
});

describe('request log', () => {
  it('records method, path, authorization and body, and clears', async () => {
    const alice = await signIn(s.url);
    await control.clearRequests(s.url);
    await send(s.url, 'PATCH', '/api/users/me/prefs', { token: alice.accessToken, body: { theme: 'dark' } });
    await send(s.url, 'GET', '/api/users/me/prefs?x=1', { token: alice.accessToken });
    await send(s.url, 'OPTIONS', '/api/users/me/prefs');
    const all = await control.requests(s.url);
    expect(all.map((e) => `${e.method} ${e.path} ${e.status}`)).toEqual(['PATCH /api/users/me/prefs 200', 'GET /api/users/me/prefs?x=1 200']);
    expect(all[0]).toMatchObject({ authorization: `Bearer ${control.fingerprint(alice.accessToken)}`, body: '{"theme":"dark"}', json: { theme: 'dark' } });
    expect((await control.requests(s.url, { method: 'GET', path: '/api/users/*' })).length).toBe(1);
    await control.clearRequests(s.url);
    expect(await control.requests(s.url)).toEqual([]);
  });
});

describe('other hosts', () => {
  it.each([
    ['/web/env.js', /javascript/, (t: string, url: string) => expect(t).toBe(`window.__ORVEL_SERVER_URL__ = "${url}";\n`)],
    ['/web/announcements.json', /json/, (t: string) => expect(JSON.parse(t)[0]).toMatchObject({ id: expect.any(String), title: expect.any(String), body: expect.any(String) })],
    ['/download/orvel/latest.json', /json/, (t: string) => expect(Object.keys(JSON.parse(t).files)).toHaveLength(7)],
    ['/download/latest.json', /json/, (t: string) => expect(JSON.parse(t).files.windows_x64).toMatchObject({ url: expect.stringMatching(/^http/), version: '1.4.0' })],
  ])('%s', async (path, type, check) => {
    const r = await send(s.url, 'GET', path);
    expect(r.status).toBe(200);
    expect(r.headers.get('content-type')).toMatch(type);
    check(r.text, s.url);
  });

  it('serves the feed and the manifest that a test sets', async () => {
    await control.setAnnouncements(s.url, { announcements: [] });
    await control.setManifest(s.url, { files: {} });
    expect((await send(s.url, 'GET', '/web/announcements.json')).json).toEqual({ announcements: [] });
    expect((await send(s.url, 'GET', '/download/orvel/latest.json')).json).toEqual({ files: {} });
  });

  it('refuses unknown controls and bad reset seeds with text', async () => {
    expect((await send(s.url, 'POST', '/__control/nothing')).status).toBe(404);
    const r = await send(s.url, 'POST', '/__control/reset', { body: { seed: 'full' } });
    expect(r.status).toBe(400);
  });

  it('reset empties the world to the two accounts', async () => {
    await control.reset(s.url, 'empty');
    const st = await control.state(s.url);
    expect(st.users.map((u) => u.email)).toEqual([ALICE.email, 'bob@orvel.example']);
    expect([st.projects, st.organisations]).toEqual([[], []]);
  });
});
