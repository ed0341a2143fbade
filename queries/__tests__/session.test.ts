import { afterEach, describe, expect, it, vi } from 'vitest';

const sent: string[] = [];
vi.mock('../../lib/api', () => ({
  makeApi: (server: string, token: string | null) => async (method: string, path: string) => {
    sent.push(`${method} ${server}${path} ${token}`);
    return { ok: true };
  },
}));

import { useAuthStore } from '../../stores/auth';
import { sessionApi } from '../session';

afterEach(() => void sent.splice(0));

describe('the session call function', () => {
  it.each([
    { name: 'the same session, token refreshed since', bound: ['http://a', 'u1'], now: ['http://a', 'u1', 't2'], sends: 'GET http://a/x t2' },
    { name: 'built before the user landed at sign-in', bound: ['http://a', null], now: ['http://a', 'u1', 't1'], sends: 'GET http://a/x t1' },
    { name: 'another user signed in since', bound: ['http://a', 'u1'], now: ['http://a', 'u2', 't3'], sends: null },
    { name: 'another server since', bound: ['http://a', 'u1'], now: ['http://b', 'u1', 't4'], sends: null },
  ] as const)('$name', async ({ bound, now, sends }) => {
    useAuthStore.setState({ serverUrl: now[0], user: { id: now[1] } as never, token: now[2] });
    const answer = await sessionApi([bound[0], bound[1]])('GET', '/x');
    expect(sent).toEqual(sends ? [sends] : []);
    expect(answer).toEqual(sends ? { ok: true } : null);
  });
});
