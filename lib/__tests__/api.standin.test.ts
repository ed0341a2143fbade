// @vitest-environment node
/// <reference types="vite/client" />
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { makeApi, uploadFile } from '../api';
import { useAuthStore } from '../../stores/auth';
import { useCotisationStore } from '../../stores/cotisation';
import { useToastStore } from '../../stores/toast';

// The same call function against the stand-in server, in this process.
const standinModules = import.meta.glob('../../testing/standin/server.ts');
const controlModules = import.meta.glob('../../testing/standin/control.ts');
const available = Object.keys(standinModules).length > 0 && Object.keys(controlModules).length > 0;
if (!available) console.warn('stand-in server not found (testing/standin/server.ts): its contract tests are skipped');

const ALICE = { email: 'alice@orvel.example', password: 'orvel-demo' };
const BOB = { email: 'bob@orvel.example', password: 'orvel-demo' };

type Control = typeof import('../../testing/standin/control');

describe.skipIf(!available)('call function against the stand-in', () => {
  let url = '';
  let close: () => Promise<void> = async () => {};
  let control: Control;
  let toasts: string[] = [];

  beforeAll(async () => {
    const { startStandin } = (await Object.values(standinModules)[0]()) as typeof import('../../testing/standin/server');
    control = (await Object.values(controlModules)[0]()) as Control;
    const handle = await startStandin({ port: 0, seed: 'empty' });
    url = handle.url;
    close = handle.close;
  });
  afterAll(() => close());
  beforeEach(async () => {
    await control.reset(url, 'empty');
    toasts = [];
    useToastStore.setState({ show: (m: string) => void toasts.push(m) });
    useAuthStore.setState({ token: null, refreshToken: null, serverUrl: url, user: null });
    useCotisationStore.setState({ etat: null });
  });

  async function post(path: string, body: unknown) {
    const res = await fetch(url + path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return { status: res.status, json: await res.json().catch(() => null) };
  }

  async function signIn(who = ALICE) {
    const r = await post('/api/auth/login', who);
    expect(r.status).toBe(200);
    useAuthStore.setState({ token: r.json.accessToken, refreshToken: r.json.refreshToken, user: r.json.user });
    return r.json as { accessToken: string; refreshToken: string };
  }

  it.each([
    { name: 'password sign-in', body: ALICE, ok: true },
    { name: 'wrong password', body: { ...ALICE, password: 'x' }, ok: false },
  ])('sign-in exchange: $name', async ({ body, ok }) => {
    const r = await post('/api/auth/login', body);
    if (ok) {
      expect(r.status).toBe(200);
      expect(r.json).toMatchObject({ accessToken: expect.any(String), refreshToken: expect.any(String) });
      expect(r.json.user).toMatchObject({ name: 'Alice Martin', email: ALICE.email, role: 'admin', is_active: true });
    } else {
      expect(r.status).not.toBe(200);
      expect(typeof r.json.error).toBe('string');
    }
  });

  it('single-sign-on validation answers a session once', async () => {
    const token = await control.mintSsoToken(url, BOB.email);
    const first = await post('/api/auth/sso/validate', { token });
    expect(first.status).toBe(200);
    expect(first.json).toMatchObject({ accessToken: expect.any(String), refreshToken: expect.any(String) });
    expect(first.json.user.name).toBe('Bob Durand');
    const again = await post('/api/auth/sso/validate', { token });
    expect(again.status).not.toBe(200);
  });

  it('an expired token is refreshed once, rotated, and the call repeated', async () => {
    const first = await signIn();
    await control.expireTokens(url);
    await control.clearRequests(url);
    const api = makeApi(url, first.accessToken);
    const prefs = await api('GET', '/api/users/me/prefs');
    expect(prefs).toEqual(expect.any(Object));
    const { token, refreshToken } = useAuthStore.getState();
    expect(token).not.toBe(first.accessToken);
    expect(refreshToken).not.toBe(first.refreshToken);
    const log = await control.requests(url);
    expect(log.map((r) => `${r.method} ${r.pathname} ${r.status}`)).toEqual([
      'GET /api/users/me/prefs 401',
      'POST /api/auth/refresh 200',
      'GET /api/users/me/prefs 200',
    ]);
    expect(log[2].authorization).toBe('Bearer ' + control.fingerprint(token!));
    // The rotated-out refresh token no longer works.
    expect((await post('/api/auth/refresh', { refreshToken: first.refreshToken })).status).toBe(401);
    expect(toasts).toEqual([]);
  });

  it('parallel calls that meet an expiry share one refresh', async () => {
    const first = await signIn();
    await control.expireTokens(url);
    // A slow refresh, so that every 401 arrives while it is in flight.
    await control.addDelay(url, '/api/auth/refresh', 300, { method: 'POST' });
    await control.clearRequests(url);
    const api = makeApi(url, first.accessToken);
    const answers = await Promise.all([
      api('GET', '/api/users/me/prefs'),
      api('GET', '/api/projects'),
      api('GET', '/api/organisations'),
      api('GET', '/api/users/me/membership'),
    ]);
    expect(answers.every((a) => a !== null)).toBe(true);
    const log = await control.requests(url);
    expect(log.filter((r) => r.pathname === '/api/auth/refresh')).toHaveLength(1);
    const repeats = log.filter((r) => r.pathname !== '/api/auth/refresh' && r.status === 200);
    expect(repeats).toHaveLength(4);
    expect(new Set(repeats.map((r) => r.authorization))).toEqual(new Set(['Bearer ' + control.fingerprint(useAuthStore.getState().token!)]));
  });

  it('a refresh token that no longer works ends the session', async () => {
    const first = await signIn();
    await post('/api/auth/refresh', { refreshToken: first.refreshToken });
    await control.expireTokens(url);
    const result = await makeApi(url, first.accessToken)('GET', '/api/projects');
    expect(result).toBeNull();
    expect(useAuthStore.getState()).toMatchObject({ token: null, refreshToken: null, user: null, serverUrl: url });
    expect(toasts).toEqual(['Session expirée, reconnecte-toi']);
  });

  it('a reserved feature is refused with its code, once', async () => {
    const s = await signIn(BOB);
    await control.setMembership(url, BOB.email, { enforced: true, active: false });
    await control.clearRequests(url);
    const err = await makeApi(url, s.accessToken)('POST', '/api/organisations', { name: 'Club' }).catch((e) => e);
    expect(err).toMatchObject({ message: '403', status: 403, code: 'membership_required' });
    expect(await control.requests(url)).toHaveLength(1);
    expect(toasts).toHaveLength(1);
  });

  it('the membership refresh stores the server\'s state', async () => {
    const s = await signIn(BOB);
    await control.setMembership(url, BOB.email, { enforced: true, active: false });
    await useCotisationStore.getState().rafraichir(url, s.accessToken);
    expect(useCotisationStore.getState().etat).toEqual({ enforced: true, active: false });
  });

  it('an upload after an expiry refreshes and sends the form again', async () => {
    const first = await signIn();
    await control.expireTokens(url);
    await control.clearRequests(url);
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' }), 'me.png');
    const answer = await uploadFile<{ avatar_url: string }>(url, '/api/users/me/avatar', form);
    expect(typeof answer.avatar_url).toBe('string');
    const log = await control.requests(url);
    expect(log.map((r) => `${r.method} ${r.pathname} ${r.status}`)).toEqual([
      'POST /api/users/me/avatar 401',
      'POST /api/auth/refresh 200',
      'POST /api/users/me/avatar 200',
    ]);
    expect(log[0].authorization).toBe('Bearer ' + control.fingerprint(first.accessToken));
  });
});
