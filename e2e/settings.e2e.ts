// The profile tab and its pages against the stand-in: rows, sign-out, theme, language, password.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  ALICE,
  BOB,
  DEMO_PASSWORD,
  STANDIN_URL,
  authState,
  launchBrowser,
  openApp,
  sessionFor,
  storageItem,
  waitForPath,
  type LaunchedBrowser,
} from './support/browser';
import { fingerprint } from '../testing/standin/control';
import { standin } from './support/standin';
import { SHOTS, answerDialogs } from './settings-helpers';

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await standin.clearFaults();
  await standin.reset();
  await b?.close();
});
beforeEach(async () => {
  await standin.reset();
});

/** The label and value texts of every settings row, in order. */
async function rows(page: Page): Promise<string[]> {
  return page.$$eval('[role="button"]', (els) => els.map((e) => (e as HTMLElement).innerText.replace(/\s+/g, ' ').trim()));
}

async function bodyColor(page: Page): Promise<string> {
  return page.$eval('[data-testid="ready-tree"]', (el) => getComputedStyle(el).backgroundColor);
}

async function serverPrefs(token: string): Promise<Record<string, string>> {
  const res = await fetch(`${STANDIN_URL}/api/users/me/prefs`, { headers: { Authorization: `Bearer ${token}` } });
  return (await res.json()) as Record<string, string>;
}

describe('the profile tab', () => {
  it('shows the profile, every row with its value, and the admin chip for an administrator', async () => {
    const app = await openApp(b.browser, { signedIn: ALICE, path: '/settings' });
    await app.page.getByText('Alice Martin').waitFor();
    await app.page.getByText(ALICE).waitFor();
    await app.page.screenshot({ path: join(SHOTS, 'settings-light.png') });
    const texts = await rows(app.page);
    expect(texts).toEqual(
      expect.arrayContaining([
        'Admin',
        'Edit',
        'Organisations ›',
        'Security ›',
        'Language English ›',
        'Theme System ›',
        'Artificial intelligence ›',
        'Access tokens ›',
        'Advanced settings ›',
        'Privacy ›',
        `Official site 127.0.0.1:${new URL(STANDIN_URL).port} ›`,
        'Report a bug ›',
        'Log out',
      ]),
    );
    await app.page.getByText('Version', { exact: true }).waitFor();
    await app.page.getByText('1.4.0', { exact: true }).waitFor();
    for (const title of ['ACCOUNT', 'PREFERENCES', 'ABOUT']) await app.page.getByText(title, { exact: true }).waitFor();
    await app.page.getByRole('button', { name: 'Admin' }).click();
    await waitForPath(app.page, '/admin');
    await app.close();
  });

  it('a user sees no admin chip; a saved dark theme reads "Dark" and Portuguese "Português"', async () => {
    const bob = await sessionFor(BOB);
    await standin.setPrefs(bob.token, { theme: 'dark' });
    const app = await openApp(b.browser, { signedIn: bob, path: '/settings', storage: { 'orvel-language': 'pt' } });
    await app.page.getByText('Bob Durand').waitFor();
    await app.page.getByRole('button', { name: /, Escuro|, Dark/ }).waitFor();
    await app.page.getByRole('button', { name: /Português/ }).waitFor();
    expect(await app.page.getByRole('button', { name: 'Admin' }).count()).toBe(0);
    await app.page.screenshot({ path: join(SHOTS, 'settings-dark-pt.png') });
    await app.close();
  });

  it('the privacy and official-site rows open the public web host at its configured address (plain http here)', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings', shell: true });
    await app.page.getByRole('button', { name: 'Privacy' }).click();
    await app.page.getByRole('button', { name: /^Official site/ }).click();
    await expect.poll(() => app.openedUrls()).toEqual([
      `http://127.0.0.1:${new URL(STANDIN_URL).port}/web/privacy.html`,
      `http://127.0.0.1:${new URL(STANDIN_URL).port}/web/`,
    ]);
    await app.close();
  });

  it('edits the name: spaces alone do nothing, the trimmed name is sent once and shown', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings' });
    await app.page.getByRole('button', { name: 'Edit' }).click();
    const field = app.page.getByLabel('Full name');
    await field.fill('   ');
    await app.page.getByRole('button', { name: 'Save' }).click();
    await app.page.waitForTimeout(300);
    expect(await standin.requests('/api/users/me', 'PATCH')).toHaveLength(0);
    await field.fill('  Robert Durand  ');
    await app.page.getByRole('button', { name: 'Save' }).click();
    await app.page.getByText('Robert Durand', { exact: true }).waitFor();
    const sent = await standin.requests('/api/users/me', 'PATCH');
    expect(sent.map((r) => r.json)).toEqual([{ name: 'Robert Durand' }]);
    expect((await authState(app.page))?.user?.name).toBe('Robert Durand');
    await app.close();
  });

  it('an avatar upload and a name save that overlap both survive', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings' });
    await standin.fault({ method: 'POST', path: '/api/users/me/avatar', delayMs: 1500 });
    const chooser = app.page.waitForEvent('filechooser');
    await app.page.getByRole('button', { name: 'Change profile picture' }).click();
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
      'base64',
    );
    await (await chooser).setFiles({ name: 'photo.PNG', mimeType: 'image/png', buffer: png });
    await app.page.getByRole('button', { name: 'Edit' }).click();
    await app.page.getByLabel('Full name').fill('Bobby');
    await app.page.getByRole('button', { name: 'Save' }).click();
    await app.page.getByText('Bobby', { exact: true }).waitFor();
    await expect
      .poll(async () => (await authState(app.page))?.user?.avatar_url ?? null, { timeout: 8000 })
      .toMatch(/^\/avatars\//);
    expect((await authState(app.page))?.user?.name).toBe('Bobby');
    const upload = await standin.requests('/api/users/me/avatar', 'POST');
    expect(upload).toHaveLength(1);
    await app.close();
  });

  it('a name save whose answer comes after more typing keeps the sheet open with the newer text', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings' });
    await app.page.getByRole('button', { name: 'Edit' }).click();
    const field = app.page.getByLabel('Full name');
    await field.fill('Robert');
    // The server acts only after the user has typed more.
    await standin.fault({ method: 'PATCH', path: '/api/users/me', delayMs: 1500 });
    await app.page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(async () => (await standin.requests('/api/users/me', 'PATCH')).length).toBe(1);
    await field.fill('Robert Durand');
    // The answer has landed: the profile shows the saved name.
    await expect.poll(async () => (await authState(app.page))?.user?.name ?? null, { timeout: 10000 }).toBe('Robert');
    await app.page.getByText('Robert', { exact: true }).waitFor();
    // A sheet that closed would be sliding away: the check waits until nothing moves.
    await app.page.waitForFunction(() =>
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity),
    );
    expect(await field.count()).toBe(1);
    expect(await field.inputValue()).toBe('Robert Durand');
    // Saved again, the newer text closes the sheet.
    await app.page.getByRole('button', { name: 'Save' }).click();
    await app.page.getByText('Robert Durand', { exact: true }).waitFor();
    await expect.poll(() => field.count()).toBe(0);
    expect((await standin.requests('/api/users/me', 'PATCH')).map((r) => r.json)).toEqual([{ name: 'Robert' }, { name: 'Robert Durand' }]);
    await app.close();
  });

  it('an avatar upload whose answer was lost and which the account does not show says so once', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/settings' });
    await app.page.getByText(BOB).waitFor();
    const before = (await authState(app.page))?.user?.avatar_url ?? null;
    // Every text the banner takes, in order, so that a second notice shows even if it replaced the first.
    await app.page.evaluate(() => {
      const seen: string[] = [];
      (window as any).__toasts = seen;
      new MutationObserver(() => {
        const text = (document.querySelector('[data-testid="toast-banner"]') as HTMLElement | null)?.innerText.trim() ?? null;
        if (text && seen[seen.length - 1] !== text) seen.push(text);
        if (!text && seen[seen.length - 1] !== '') seen.push('');
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    // A page in front of the server: the upload never reached it.
    await standin.fault({ method: 'POST', path: '/api/users/me/avatar', html: true });
    const chooser = app.page.waitForEvent('filechooser');
    await app.page.getByRole('button', { name: 'Change profile picture' }).click();
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
      'base64',
    );
    await (await chooser).setFiles({ name: 'photo.png', mimeType: 'image/png', buffer: png });
    const notices = async () =>
      ((await app.page.evaluate(() => (window as any).__toasts)) as string[]).filter((t) => t.includes('may not have been saved'));
    await expect.poll(async () => (await notices()).length, { timeout: 15000 }).toBe(1);
    // The read-back has been made, and nothing else says anything.
    await expect.poll(async () => (await standin.requests('/api/users/me', 'GET')).length).toBeGreaterThan(0);
    await app.page.waitForLoadState('networkidle');
    expect(await notices()).toHaveLength(1);
    expect((await authState(app.page))?.user?.avatar_url ?? null).toBe(before);
    expect(await app.page.getByRole('button', { name: 'Change profile picture' }).count()).toBe(1);
    await app.close();
  });

  it.each([
    { accept: false, signedOut: false },
    { accept: true, signedOut: true },
  ])('signing out, confirmation accepted: $accept', async ({ accept, signedOut }) => {
    const alice = await sessionFor(ALICE);
    await standin.setPrefs(alice.token, { theme: 'dark' });
    const app = await openApp(b.browser, { signedIn: alice, path: '/settings' });
    await app.page.getByRole('button', { name: /Dark/ }).waitFor();
    const dark = await bodyColor(app.page);
    const asked = answerDialogs(app.page, accept);
    await app.page.getByRole('button', { name: 'Log out' }).click();
    await expect.poll(() => asked).toEqual(['Log out?\n\nYour offline data will be erased from this device.']);
    if (!signedOut) {
      await app.page.waitForTimeout(300);
      expect((await authState(app.page))?.token).toBeTruthy();
      await app.close();
      return;
    }
    await waitForPath(app.page, '/login');
    const state = await authState(app.page);
    expect([state?.token, state?.refreshToken, state?.user]).toEqual([null, null, null]);
    // The preference copy is empty: the sign-in screen no longer draws the dark theme.
    expect(await bodyColor(app.page)).not.toBe(dark);
    expect(await bodyColor(app.page)).toBe('rgb(250, 250, 248)');
    await app.close();
  });
});

describe('the theme page', () => {
  it('switches at once while the server is down, and sends only the theme', async () => {
    await standin.fault({ method: 'PATCH', path: '/api/users/me/prefs', status: 503, times: -1 });
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/apparence' });
    await app.page.getByRole('radio', { name: 'System' }).waitFor();
    expect(await app.page.getByRole('radio', { name: 'System' }).getAttribute('aria-checked')).toBe('true');
    expect(await bodyColor(app.page)).toBe('rgb(250, 250, 248)');
    await app.page.getByRole('radio', { name: 'Dark' }).click();
    await expect.poll(() => bodyColor(app.page), { timeout: 1000 }).toBe('rgb(15, 15, 14)');
    expect(await app.page.getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked')).toBe('true');
    await app.page.screenshot({ path: join(SHOTS, 'theme-dark.png') });
    await expect.poll(async () => (await standin.requests('/api/users/me/prefs', 'PATCH')).length).toBeGreaterThan(0);
    const sent = await standin.requests('/api/users/me/prefs', 'PATCH');
    expect(sent.every((r) => JSON.stringify(r.json) === '{"theme":"dark"}')).toBe(true);
    await app.page.waitForTimeout(1500);
    expect(await bodyColor(app.page)).toBe('rgb(15, 15, 14)');
    await app.close();
  });

  it('does nothing without a session', async () => {
    const app = await openApp(b.browser, { path: '/reglages/apparence' });
    await app.page.getByRole('radio', { name: 'Dark' }).click();
    await app.page.waitForTimeout(300);
    expect(await bodyColor(app.page)).toBe('rgb(250, 250, 248)');
    expect(await standin.requests('/api/users/me/prefs', 'PATCH')).toHaveLength(0);
    await app.close();
  });
});

describe('the language page', () => {
  it('Français switches every text at once, stores "fr" and sends it', async () => {
    const bob = await sessionFor(BOB);
    const app = await openApp(b.browser, { signedIn: bob, path: '/reglages/langue' });
    await app.page.getByRole('radio', { name: /English/ }).waitFor();
    await app.page.getByRole('radio', { name: /Français/ }).click();
    await app.page.getByText('Langue', { exact: true }).first().waitFor();
    expect(await app.page.getByRole('radio', { name: /Français/ }).getAttribute('aria-checked')).toBe('true');
    await expect.poll(() => storageItem(app.page, 'orvel-language')).toBe('fr');
    await expect.poll(async () => (await serverPrefs(bob.token)).language).toBe('fr');
    expect((await standin.requests('/api/users/me/prefs', 'PATCH')).map((r) => r.json)).toEqual([{ language: 'fr' }]);
    await app.close();
  });

  it('two quick presses end with the newer language shown, stored and on the server', async () => {
    const bob = await sessionFor(BOB);
    // The first preference write is slow: the second press comes while it is still out.
    await standin.fault({ method: 'PATCH', path: '/api/users/me/prefs', delayMs: 1500 });
    const app = await openApp(b.browser, { signedIn: bob, path: '/reglages/langue' });
    await app.page.getByRole('radio', { name: /Français/ }).click();
    await expect.poll(async () => (await standin.requests('/api/users/me/prefs', 'PATCH')).length).toBe(1);
    await app.page.getByRole('radio', { name: /한국어/ }).click();
    await app.page.getByText('언어', { exact: true }).first().waitFor();
    await app.page.screenshot({ path: join(SHOTS, 'language-korean.png') });
    await expect.poll(async () => (await serverPrefs(bob.token)).language, { timeout: 8000 }).toBe('ko');
    await app.page.waitForTimeout(1800);
    expect(await storageItem(app.page, 'orvel-language')).toBe('ko');
    expect((await serverPrefs(bob.token)).language).toBe('ko');
    const sent = (await standin.requests('/api/users/me/prefs', 'PATCH')).map((r) => r.json);
    expect(sent).toEqual([{ language: 'fr' }, { language: 'ko' }]);
    await app.close();
  });
});

describe('the security page', () => {
  async function change(page: Page, current: string, next: string) {
    await page.getByLabel('Current password').fill(current);
    await page.getByLabel('New password').fill(next);
    await page.getByRole('button', { name: 'Confirm' }).click();
  }

  it.each([
    { current: '', next: 'longenough', shown: 'Fill all fields' },
    { current: DEMO_PASSWORD, next: '', shown: 'Fill all fields' },
    { current: DEMO_PASSWORD, next: '1234567', shown: 'Min. 8 characters' },
  ])('current "$current", new "$next" shows "$shown" without a request', async ({ current, next, shown }) => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/securite' });
    await change(app.page, current, next);
    await app.page.getByText(shown, { exact: true }).last().waitFor();
    expect(await app.page.getByText(shown, { exact: true }).count()).toBe(shown === 'Min. 8 characters' ? 2 : 1);
    expect(await standin.requests('/api/users/me/password')).toHaveLength(0);
    await app.close();
  });

  it('a wrong current password is sent once and its refusal shown; the right one changes it', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/securite' });
    const notices = answerDialogs(app.page, true);
    await change(app.page, 'not-the-password', 'new-password-1');
    await app.page.getByText('Mot de passe actuel incorrect').waitFor();
    await app.page.waitForTimeout(1500);
    expect(await standin.requests('/api/users/me/password', 'PATCH')).toHaveLength(1);
    expect(await app.page.getByLabel('New password').inputValue()).toBe('new-password-1');

    await change(app.page, DEMO_PASSWORD, ' 8 chars');
    await expect.poll(() => notices).toEqual(['Success\n\nPassword changed']);
    const sent = await standin.requests('/api/users/me/password', 'PATCH');
    expect(sent.map((r) => r.json)).toEqual([
      { currentPassword: fingerprint('not-the-password'), newPassword: fingerprint('new-password-1') },
      { currentPassword: fingerprint(DEMO_PASSWORD), newPassword: fingerprint(' 8 chars') },
    ]);
    expect(await app.page.getByLabel('Current password').inputValue()).toBe('');
    expect(await app.page.getByLabel('New password').inputValue()).toBe('');
    await sessionFor(BOB, ' 8 chars');
    await app.close();
  });

  it('the account row names the login server and opens its profile page at its configured address', async () => {
    const app = await openApp(b.browser, { signedIn: BOB, path: '/reglages/securite', shell: true });
    const host = `127.0.0.1:${new URL(STANDIN_URL).port}`;
    await app.page.getByRole('button', { name: `Manage my Marrowvale account, ${host}` }).click();
    await expect.poll(() => app.openedUrls()).toEqual([`http://${host}/profile`]);
    await app.page.screenshot({ path: join(SHOTS, 'security.png') });
    await app.close();
  });
});
