// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ALICE, BOB, as, control, send, signIn, useStandin } from './testkit';

const s = useStandin('demo');

describe('password sign-in', () => {
  it.each([
    ['right password', { email: ALICE.email, password: ALICE.password }, 200, null],
    ['e-mail in another case', { email: 'Alice@Orvel.example', password: ALICE.password }, 200, null],
    ['wrong password', { email: ALICE.email, password: 'nope' }, 400, 'Mot de passe incorrect'],
    ['unknown account', { email: 'zoe@orvel.example', password: 'x' }, 400, 'Mot de passe incorrect'],
    ['missing password', { email: ALICE.email }, 400, 'E-mail et mot de passe requis'],
  ])('%s', async (_name, body, status, error) => {
    const r = await send(s.url, 'POST', '/api/auth/login', { body });
    expect(r.status).toBe(status);
    if (error) expect(r.json).toEqual({ error });
    else {
      expect(r.json).toMatchObject({ accessToken: expect.any(String), refreshToken: expect.any(String) });
      expect(r.json.user).toEqual({ id: expect.any(String), name: 'Alice Martin', email: ALICE.email, avatar_url: null, role: 'admin', is_active: true });
    }
  });

  it('refuses a disabled account', async () => {
    const admin = await as(s.url);
    const bob = await signIn(s.url, BOB);
    expect((await admin.call('PATCH', `/api/users/${bob.user.id}`, { is_active: false })).status).toBe(200);
    expect((await send(s.url, 'GET', '/api/projects', { token: bob.accessToken })).status).toBe(401);
    const r = await send(s.url, 'POST', '/api/auth/login', { body: { email: BOB.email, password: BOB.password } });
    expect([r.status, r.json]).toEqual([400, { error: 'Compte désactivé' }]);
  });
});

describe('tokens', () => {
  it('rotates refresh tokens: the old one gives 401, the new pair works', async () => {
    const first = await signIn(s.url);
    const r1 = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    expect(r1.status).toBe(200);
    expect(Object.keys(r1.json).sort()).toEqual(['accessToken', 'refreshToken']);
    expect(r1.json.refreshToken).not.toBe(first.refreshToken);
    const replay = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    expect(replay.status).toBe(401);
    expect((await send(s.url, 'GET', '/api/users/me/prefs', { token: r1.json.accessToken })).status).toBe(200);
    const r2 = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: r1.json.refreshToken } });
    expect(r2.status).toBe(200);
  });

  it.each([
    ['no header', undefined],
    ['empty bearer', ''],
    ['unknown token', 'at_nothing'],
  ])('answers 401 with %s', async (_n, token) => {
    const r = await send(s.url, 'GET', '/api/projects', { token });
    expect(r.status).toBe(401);
  });

  it('expires one user\'s access tokens on demand and the refresh still works', async () => {
    const alice = await signIn(s.url);
    const bob = await signIn(s.url, BOB);
    await control.expireTokens(s.url, ALICE.email);
    expect((await send(s.url, 'GET', '/api/projects', { token: alice.accessToken })).status).toBe(401);
    expect((await send(s.url, 'GET', '/api/projects', { token: bob.accessToken })).status).toBe(200);
    const r = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: alice.refreshToken } });
    expect((await send(s.url, 'GET', '/api/projects', { token: r.json.accessToken })).status).toBe(200);
  });

  it('issues access tokens with the lifetime set, unaffected by a fixed clock', async () => {
    await control.setClock(s.url, { now: Date.UTC(2030, 0, 1) });
    const long = await signIn(s.url);
    // Long enough for the first call to land inside it on a busy machine; the expiry is then waited for.
    await control.setTokenTtl(s.url, 3000);
    const short = await signIn(s.url);
    expect((await send(s.url, 'GET', '/api/projects', { token: short.accessToken })).status).toBe(200);
    const deadline = Date.now() + 20000;
    let status = 200;
    while (status === 200 && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 250));
      status = (await send(s.url, 'GET', '/api/projects', { token: short.accessToken })).status;
    }
    expect(status).toBe(401);
    expect((await send(s.url, 'GET', '/api/projects', { token: long.accessToken })).status).toBe(200);
  });

  it('accepts the personal API token as a bearer, and only the newest one', async () => {
    const alice = await as(s.url);
    expect((await alice.call('GET', '/api/users/me/api-token')).json).toEqual({ configured: false });
    const t1 = (await alice.call('POST', '/api/users/me/api-token')).json.token;
    const t2 = (await alice.call('POST', '/api/users/me/api-token')).json.token;
    expect((await alice.call('GET', '/api/users/me/api-token')).json).toEqual({ configured: true });
    expect((await send(s.url, 'GET', '/api/projects', { token: t1 })).status).toBe(401);
    expect((await send(s.url, 'GET', '/api/projects', { token: t2 })).status).toBe(200);
  });
});

describe('single sign-on', () => {
  it('validates a token once only', async () => {
    const token = await control.mintSsoToken(s.url, BOB.email);
    const ok = await send(s.url, 'POST', '/api/auth/sso/validate', { body: { token } });
    expect(ok.status).toBe(200);
    expect(ok.json).toMatchObject({ accessToken: expect.any(String), refreshToken: expect.any(String), user: { email: BOB.email } });
    const again = await send(s.url, 'POST', '/api/auth/sso/validate', { body: { token } });
    expect(again.status).toBe(400);
    expect(again.json.error).toMatch(/SSO/);
  });

  it.each([
    ['the app scheme, as a query parameter', 'orvel://callback', /^orvel:\/\/callback\?token=sso_/],
    ['a web return, as the fragment', 'http://127.0.0.1:18780/callback', /^http:\/\/127\.0\.0\.1:18780\/callback#sso_/],
  ])('the login page returns to %s', async (_n, redirect, shape) => {
    const q = `app_id=orvel&redirect_uri=${encodeURIComponent(redirect)}&email=${encodeURIComponent(ALICE.email)}`;
    const r = await send(s.url, 'GET', `/sso/login?${q}`);
    expect(r.status).toBe(302);
    const location = r.headers.get('location')!;
    expect(location).toMatch(shape);
    const token = decodeURIComponent(location.split(/[#=]/).pop()!);
    const v = await send(s.url, 'POST', '/api/auth/sso/validate', { body: { token } });
    expect(v.json.user.email).toBe(ALICE.email);
  });

  it.each([
    ['without an account: a chooser page', 'app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback', 200, /bob@orvel\.example/],
    ['without redirect_uri', 'app_id=orvel', 400, /redirect_uri/],
    ['for an unknown account', 'app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback&email=x%40y.z', 404, /x@y\.z/],
  ])('the login page %s', async (_n, q, status, body) => {
    const r = await send(s.url, 'GET', `/sso/login?${q}`);
    expect(r.status).toBe(status);
    expect(r.text).toMatch(body);
  });
});
