import { describe, expect, it, vi } from 'vitest';

vi.mock('@expo/vector-icons', () => ({ Ionicons: () => null, Feather: () => null }));

import { photoAddress, avatarColor, initials } from '../Avatar';
import { isSessionOrigin } from '../../lib/useAuthorisedImage';
import { texteBadge } from '../TabIcon';
import { libelleAccessible } from '../LigneReglage';

describe('Avatar', () => {
  it.each([
    { name: 'abc', color: '#0891b2' },
    { name: 'a', color: '#0891b2' },
    { name: 'b', color: '#A00000' },
    { name: '', color: '#A00000' },
  ])('colour of "$name"', ({ name, color }) => {
    expect(avatarColor(name)).toBe(color);
  });

  it.each([
    { name: 'alice martin', out: 'AM' },
    { name: 'Alice  Martin', out: 'AM' },
    { name: 'bob', out: 'B' },
    { name: 'Jean Paul Sartre', out: 'JP' },
    { name: ' leading', out: 'L' },
    { name: '', out: '' },
  ])('initials of "$name"', ({ name, out }) => {
    expect(initials(name)).toBe(out);
  });

  it.each([
    { avatar: '/avatars/1.png', server: 'http://s:1', out: 'http://s:1/avatars/1.png' },
    { avatar: 'https://cdn.example/a.png', server: 'http://s:1', out: 'https://cdn.example/a.png' },
    { avatar: 'https://cdn.example/a.png', server: undefined, out: null },
    { avatar: null, server: 'http://s:1', out: null },
  ])('photo address of $avatar at $server', ({ avatar, server, out }) => {
    expect(photoAddress(avatar, server)).toBe(out);
  });

  it.each([
    { address: 'http://s:1/avatars/1.png', server: 'http://s:1', ok: true },
    { address: 'https://cdn.example/a.png', server: 'http://s:1', ok: false },
    { address: 'http://s:2/a.png', server: 'http://s:1', ok: false },
    { address: 'http://s:1.evil.example/a.png', server: 'http://s:1', ok: false },
    { address: 'httpfoo', server: 'http://s:1', ok: false },
  ])('token for $address', ({ address, server, ok }) => {
    expect(isSessionOrigin(address, server)).toBe(ok);
  });
});

describe('tab badge', () => {
  it.each([
    { n: 0, out: null },
    { n: -1, out: null },
    { n: 1, out: '1' },
    { n: 99, out: '99' },
    { n: 100, out: '99+' },
  ])('$n → $out', ({ n, out }) => expect(texteBadge(n)).toBe(out));
});

describe('settings row label', () => {
  it.each([
    { args: ['Theme'], out: 'Theme' },
    { args: ['Theme', 'Dark'], out: 'Theme, Dark' },
    { args: ['Theme', undefined, 'How it looks'], out: 'Theme, How it looks' },
    { args: ['Theme', 'Dark', 'How it looks'], out: 'Theme, Dark, How it looks' },
  ])('$args', ({ args, out }) => expect(libelleAccessible(...(args as [string, string?, string?]))).toBe(out));
});
