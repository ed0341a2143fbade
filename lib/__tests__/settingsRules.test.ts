import { describe, expect, it } from 'vitest';
import { aptCommands, detectPlatformKey, entryFor } from '../download';
import { avatarFileName, avatarMimeType, languageName, pageOf, passwordProblem } from '../settingsRules';

describe('avatar upload', () => {
  it.each([
    ['photo.PNG', 'avatar.PNG'],
    ['holiday.photo.jpeg', 'avatar.jpeg'],
    ['noextension', 'avatar.jpg'],
    ['', 'avatar.jpg'],
    [null, 'avatar.jpg'],
    ['trailing.', 'avatar.'],
  ])('%s uploads as %s', (picked, want) => {
    expect(avatarFileName(picked)).toBe(want);
  });

  it.each([
    ['image/png', 'image/png'],
    ['', 'image/jpeg'],
    [undefined, 'image/jpeg'],
  ])('type %s is sent as %s', (picked, want) => {
    expect(avatarMimeType(picked)).toBe(want);
  });
});

describe('password rule', () => {
  it.each([
    ['', 'longenough', 'settings.fillAllFields'],
    ['old', '', 'settings.fillAllFields'],
    ['old', '1234567', 'settings.minChars'],
    ['old', '12345678', null],
    // Spaces count, as typed.
    ['old', '       x', null],
    ['old', '      x', 'settings.minChars'],
    // UTF-16 units: four emoji are eight units.
    ['old', '\u{1F600}'.repeat(4), null],
    ['old', '\u{1F600}'.repeat(3) + 'a', 'settings.minChars'],
  ])('current %j, new %j: %s', (current, next, want) => {
    expect(passwordProblem(current, next)).toBe(want);
  });
});

describe('language row value', () => {
  it.each([
    ['pt', 'Português'],
    ['ko', '한국어'],
    ['fr-CA', 'Français'],
    ['de', 'DE'],
    ['de-AT', 'DE'],
    ['', 'English'],
    [undefined, 'English'],
  ])('%s shows %s', (code, want) => {
    expect(languageName(code)).toBe(want);
  });
});

describe('links on the configured address', () => {
  it.each([
    ['https://orvel.example', '/privacy.html', 'https://orvel.example/privacy.html'],
    ['http://127.0.0.1:8787/web/', '/privacy.html', 'http://127.0.0.1:8787/web/privacy.html'],
    ['https://orvel.example', '/', 'https://orvel.example/'],
  ])('%s + %s', (base, path, want) => {
    expect(pageOf(base, path)).toBe(want);
  });
});

const nav = (platform: string, userAgent: string, architecture?: string | Error) => ({
  platform,
  userAgent,
  ...(architecture === undefined
    ? {}
    : {
        userAgentData: {
          getHighEntropyValues: async () => {
            if (architecture instanceof Error) throw architecture;
            return { architecture };
          },
        },
      }),
});

describe('detectPlatformKey', () => {
  const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15';
  it.each([
    ['no navigator', null, 'windows_x64'],
    ['Windows', nav('Win32', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)'), 'windows_x64'],
    ['a Mac without high-entropy data', nav('MacIntel', MAC), 'macos_arm64'],
    ['a Mac reporting arm', nav('MacIntel', MAC, 'arm'), 'macos_arm64'],
    ['a Mac reporting x86', nav('MacIntel', MAC, 'x86'), 'macos_x64'],
    ['a Mac whose question fails', nav('MacIntel', MAC, new Error('denied')), 'macos_arm64'],
    ['an iPhone', nav('iPhone', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)'), 'macos_arm64'],
    ['Linux x64', nav('Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)'), 'linux_x64_deb'],
    ['Linux aarch64', nav('Linux aarch64', 'Mozilla/5.0 (X11; Linux aarch64)'), 'linux_arm64_deb'],
    ['Linux ARM in capitals', nav('Linux', 'Mozilla/5.0 (X11; Linux ARMv7l)'), 'linux_arm64_deb'],
    ['Android', nav('Linux armv8l', 'Mozilla/5.0 (Linux; Android 14; Pixel 8)'), 'windows_x64'],
    ['empty data', nav('', ''), 'windows_x64'],
  ])('%s gives %s', async (_name, n, want) => {
    expect(await detectPlatformKey(n as never)).toBe(want);
  });
});

describe('manifest entries', () => {
  const m = (files: unknown) => ({ files });
  it.each([
    ['a full entry', m({ windows_x64: { url: 'https://d.example/w.exe', version: '1.4.0' } }), { url: 'https://d.example/w.exe', version: '1.4.0' }],
    ['a missing key', m({}), null],
    ['an empty value', m({ windows_x64: null }), null],
    ['an entry without url', m({ windows_x64: { version: '1.4.0' } }), null],
    ['a url that is not text', m({ windows_x64: { url: 42, version: '1' } }), null],
    ['an empty url', m({ windows_x64: { url: '', version: '1' } }), null],
    ['files not an object', m('none'), null],
    ['no files', {}, null],
  ])('%s', (_name, manifest, want) => {
    expect(entryFor(manifest, 'windows_x64')).toEqual(want);
  });
});

describe('APT lines', () => {
  it.each([
    ['linux_x64_deb', 'amd64'],
    ['linux_arm64_deb', 'arm64'],
  ] as const)('%s uses arch=%s', (key, arch) => {
    const lines = aptCommands(key, 'https://pkg.example');
    expect(lines).toEqual([
      'curl -fsSL https://pkg.example/KEY.gpg | sudo gpg --dearmor -o /etc/apt/keyrings/marrowvale.gpg',
      `echo "deb [arch=${arch} signed-by=/etc/apt/keyrings/marrowvale.gpg] https://pkg.example stable main" | sudo tee /etc/apt/sources.list.d/marrowvale.list`,
      'sudo apt update && sudo apt install orvel',
    ]);
  });
});
