import { beforeEach, describe, expect, it } from 'vitest';
import {
  consommerSsoEnCours,
  marquerSsoEnCours,
  retenirTokenTraite,
  ssoEnCours,
  ssoLoginAddress,
  tokenDejaTraite,
  tokenDuLien,
} from '../sso';

describe('tokenDuLien', () => {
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
    expect(tokenDuLien(urls)).toBe(token);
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
    expect(consommerSsoEnCours()).toBe(false);
    marquerSsoEnCours();
    expect(ssoEnCours()).toBe(true);
    expect(consommerSsoEnCours()).toBe(true);
    expect(consommerSsoEnCours()).toBe(false);
  });

  it('remembers handled tokens for the window', () => {
    expect(tokenDejaTraite('t')).toBe(false);
    retenirTokenTraite('t');
    expect(tokenDejaTraite('t')).toBe(true);
    expect(tokenDejaTraite('u')).toBe(false);
    sessionStorage.setItem('orvel-sso-handled', '{broken');
    expect(tokenDejaTraite('t')).toBe(false);
  });
});
