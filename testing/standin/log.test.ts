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
});
