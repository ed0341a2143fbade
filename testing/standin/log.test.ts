// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fingerprint } from './fingerprint';
import { ALICE, control, send, signIn, useStandin } from './testkit';

const s = useStandin('demo');

describe('request log', () => {
  it('keeps passwords and tokens only as fingerprints, in bodies and headers alike', async () => {
    await control.clearRequests(s.url);
    const alice = await signIn(s.url);
    const sso = await control.mintSsoToken(s.url, ALICE.email);
    await send(s.url, 'POST', '/api/auth/sso/validate', { body: { token: sso } });
    await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: alice.refreshToken } });
    await send(s.url, 'PATCH', '/api/users/me/password', {
      token: alice.accessToken,
      body: { currentPassword: ALICE.password, newPassword: 'n3w-secret', nested: [{ apiToken: 'tok-1' }] },
    });
    await send(s.url, 'POST', '/api/nowhere', { raw: 'password=plain-text-secret', headers: { 'Content-Type': 'text/plain' } });
    const log = await control.requests(s.url);
    const text = JSON.stringify(log);
    for (const secret of [ALICE.password, sso, alice.refreshToken, alice.accessToken, 'n3w-secret', 'tok-1', 'plain-text-secret'])
      expect(text).not.toContain(secret);
    // What tests compare is still there, as the fingerprint of what was sent.
    expect(log.map((r) => [r.pathname, r.json ?? null, r.authorization])).toEqual([
      ['/api/auth/login', { email: ALICE.email, password: fingerprint(ALICE.password) }, null],
      ['/api/auth/sso/validate', { token: fingerprint(sso) }, null],
      ['/api/auth/refresh', { refreshToken: fingerprint(alice.refreshToken) }, null],
      [
        '/api/users/me/password',
        { currentPassword: fingerprint(ALICE.password), newPassword: fingerprint('n3w-secret'), nested: [{ apiToken: fingerprint('tok-1') }] },
        'Bearer ' + fingerprint(alice.accessToken),
      ],
      ['/api/nowhere', null, null],
    ]);
  });

  it('keeps credentials in query strings and in bodies that are not JSON as fingerprints, whatever encodes their names', async () => {
    const alice = await signIn(s.url);
    await control.clearRequests(s.url);
    const form = { 'Content-Type': 'application/x-www-form-urlencoded' };
    await send(s.url, 'GET', '/api/users/me?token=q-tok&api_key=q-key&page=2&q=a%20b', { token: alice.accessToken });
    await send(s.url, 'GET', '/api/users/me?p%61ssword=q-pw&to%6Ben=q-tok2', { token: alice.accessToken });
    await send(s.url, 'POST', '/api/nowhere', { raw: 'user=ana&p%61ssword=f-pw&api%5Fkey=f+key&note=a%20password', headers: form });
    await send(s.url, 'POST', '/api/nowhere', { raw: 'PASS%57ORD=f-pw2', headers: form });
    // Text that names a credential where no field's name does is not kept at all.
    await send(s.url, 'POST', '/api/nowhere', { raw: '{"password": "t-broken"', headers: { 'Content-Type': 'text/plain' } });
    await send(s.url, 'GET', '/api/nowhere?x&secret-q-bare');
    await send(s.url, 'POST', '/api/nowhere', { raw: 'note=hello&page=2', headers: form });
    const log = await control.requests(s.url);
    const text = JSON.stringify(log);
    for (const secret of ['q-tok', 'q-key', 'q-pw', 'q-tok2', 'f-pw', 'f key', 'f+key', 'f-pw2', 't-broken', 'secret-q-bare'])
      expect(text).not.toContain(secret);
    expect(log.map((r) => [r.path, r.body])).toEqual([
      [`/api/users/me?token=${fingerprint('q-tok')}&api_key=${fingerprint('q-key')}&page=2&q=a%20b`, null],
      [`/api/users/me?p%61ssword=${fingerprint('q-pw')}&to%6Ben=${fingerprint('q-tok2')}`, null],
      ['/api/nowhere', `user=ana&p%61ssword=${fingerprint('f-pw')}&api%5Fkey=${fingerprint('f key')}&note=a%20password`],
      ['/api/nowhere', `PASS%57ORD=${fingerprint('f-pw2')}`],
      ['/api/nowhere', '[23 bytes, not kept: they may hold a secret]'],
      ['/api/nowhere?[15 bytes, not kept: they may hold a secret]', null],
      ['/api/nowhere', 'note=hello&page=2'],
    ]);
  });

  it('keeps AI keys and other credentials only as fingerprints, at any depth', async () => {
    const alice = await signIn(s.url);
    await control.clearRequests(s.url);
    const config = { ai_base_url: `${s.url}/ai/v1`, ai_api_key: 'sk-ai-secret', ai_model: null, stt_base_url: null, stt_api_key: 'sk-stt-secret', stt_model: null };
    expect((await send(s.url, 'PUT', '/api/users/me/ai-config', { token: alice.accessToken, body: config })).status).toBe(200);
    const nested = { provider: { credentials: { user: 'ana-login', pin: 4321 }, keys: ['sk-a', 'sk-b'], label: 'mine' }, has_key: true };
    await send(s.url, 'POST', '/api/nowhere', { token: alice.accessToken, body: nested });
    const log = await control.requests(s.url);
    const text = JSON.stringify(log);
    for (const secret of ['sk-ai-secret', 'sk-stt-secret', 'ana-login', '4321', 'sk-a', 'sk-b', alice.accessToken]) expect(text).not.toContain(secret);
    expect(log.map((r) => [r.pathname, r.json, r.authorization])).toEqual([
      [
        '/api/users/me/ai-config',
        { ...config, ai_api_key: fingerprint('sk-ai-secret'), stt_api_key: fingerprint('sk-stt-secret') },
        'Bearer ' + fingerprint(alice.accessToken),
      ],
      [
        '/api/nowhere',
        { provider: { credentials: { user: fingerprint('ana-login'), pin: fingerprint('4321') }, keys: [fingerprint('sk-a'), fingerprint('sk-b')], label: 'mine' }, has_key: true },
        'Bearer ' + fingerprint(alice.accessToken),
      ],
    ]);
  });
});
