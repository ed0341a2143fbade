import { beforeEach, describe, expect, it } from 'vitest';
import {
  SSO_PENDING_KEY,
  SSO_PENDING_TTL_MS,
  markSignOnPending,
  rememberHandledToken,
  signOnPending,
  ssoLoginAddress,
  takeSignOnPending,
  tokenAlreadyHandled,
  tokenFromLink,
} from '../sso';

describe('tokenFromLink', () => {
  it.each([
    { urls: ['orvel://callback?token=abc'], token: 'abc' },
    { urls: ['orvel://callback/?token=a%2Bb'], token: 'a+b' },
    { urls: ['orvel://callback?token=t1', 'orvel://callback?token=t2'], token: 't1' },
    { urls: ['orvel://callback?other=1'], token: null },
    { urls: ['orvel://callback?token='], token: null },
    { urls: ['orvel://evil?token=abc'], token: null },
    { urls: ['orvel://callback/more?token=abc'], token: null },
    { urls: ['https://callback?token=abc'], token: null },
    { urls: ['not a url'], token: null },
    { urls: [], token: null },
    { urls: null, token: null },
  ])('$urls → $token', ({ urls, token }) => {
    expect(tokenFromLink(urls)).toBe(token);
  });
});

describe('ssoLoginAddress', () => {
  it('sends app_id as is and the return address percent-encoded', () => {
    expect(ssoLoginAddress('http://127.0.0.1:18787/sso/login', 'orvel://callback')).toBe(
      'http://127.0.0.1:18787/sso/login?app_id=orvel&redirect_uri=orvel%3A%2F%2Fcallback',
    );
  });
});

describe('pending marker and handled tokens', () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });

  it('a marker is taken once', () => {
    expect(takeSignOnPending()).toBe(false);
    markSignOnPending();
    expect(signOnPending()).toBe(true);
    expect(takeSignOnPending()).toBe(true);
    expect(takeSignOnPending()).toBe(false);
    expect(localStorage.getItem(SSO_PENDING_KEY)).toBeNull();
  });

  it('each sign-on gets its own random marker', () => {
    markSignOnPending();
    const first = localStorage.getItem(SSO_PENDING_KEY);
    markSignOnPending();
    expect(localStorage.getItem(SSO_PENDING_KEY)).not.toBe(first);
    expect(JSON.parse(first!).nonce).toMatch(/^[0-9a-f]{32}$/);
  });

  it.each([
    { name: 'just started', age: 0, pending: true },
    { name: 'nine minutes 59 old', age: SSO_PENDING_TTL_MS - 1000, pending: true },
    { name: 'ten minutes old', age: SSO_PENDING_TTL_MS, pending: false },
    { name: 'a day old', age: 86_400_000, pending: false },
    { name: 'started in the future', age: -60_000, pending: false },
  ])('a marker $name: pending $pending, and taken either way', ({ age, pending }) => {
    const now = 1_800_000_000_000;
    markSignOnPending(now - age);
    expect(signOnPending(now)).toBe(pending);
    expect(takeSignOnPending(now)).toBe(pending);
    expect(localStorage.getItem(SSO_PENDING_KEY)).toBeNull();
  });

  it.each([
    ['the old form, a start date', '2026-01-01T00:00:00.000Z'],
    ['no nonce', JSON.stringify({ startedAt: Date.now() })],
    ['a short nonce', JSON.stringify({ nonce: 'abc', startedAt: Date.now() })],
    ['a start as text', JSON.stringify({ nonce: 'a'.repeat(32), startedAt: String(Date.now()) })],
    ['anything', '1'],
  ])('%s is no pending sign-on', (_name, stored) => {
    localStorage.setItem(SSO_PENDING_KEY, stored);
    expect(signOnPending()).toBe(false);
    expect(takeSignOnPending()).toBe(false);
  });

  it('remembers handled tokens for the window', () => {
    expect(tokenAlreadyHandled('t')).toBe(false);
    rememberHandledToken('t');
    expect(tokenAlreadyHandled('t')).toBe(true);
    expect(tokenAlreadyHandled('u')).toBe(false);
    sessionStorage.setItem('orvel-sso-handled', '{broken');
    expect(tokenAlreadyHandled('t')).toBe(false);
  });
});
