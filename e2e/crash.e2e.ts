// The crash screen, its retry, the last-crash dialog and the bug-report mail.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BOB, launchBrowser, openApp, storageItem, tabLabels, waitForPath, type AppPage, type LaunchedBrowser } from './support/browser';
import { standin } from './support/standin';
import { pendingSignOn } from './support/fixture';

// While the flag is set, drawing the first tab's label throws; window.open calls are recorded.
const CRASH_SCRIPT = `(() => {
  const upper = String.prototype.toUpperCase;
  String.prototype.toUpperCase = function () {
    if (String(this) === 'Tasks' && localStorage.getItem('__e2e_crash') === '1') {
      const e = new Error('e2e crash');
      if (localStorage.getItem('__e2e_crash_nostack') === '1') e.stack = undefined;
      throw e;
    }
    return upper.call(this);
  };
  window.__e2eOpened = [];
  window.open = function (url) { window.__e2eOpened.push(String(url)); return null; };
})();`;

let b: LaunchedBrowser;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await b?.close();
});

// The stand-in publishes its note after the feed's first read, so a retry's fresh mount would show it over the
// last-crash dialog; this device has read both already.
const FEED_SEEN = { 'announcements-initialised': '1', 'announcements-seen': '["standin-welcome","standin-data"]' };

const opened = (app: AppPage) => app.page.evaluate(() => (window as any).__e2eOpened as string[]);
const mailBody = (link: string) => decodeURIComponent(new URL(link).searchParams.get('body') ?? '');

describe('a failure while drawing', () => {
  let app: AppPage;
  beforeAll(async () => {
    app = await openApp(b.browser, {
      signedIn: BOB,
      initScript: CRASH_SCRIPT,
      storage: { __e2e_crash: '1', ...FEED_SEEN },
      waitForGate: false,
    });
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.page.url()).origin });
    await app.page.getByTestId('crash-screen').waitFor({ timeout: 15000 });
  });
  afterAll(async () => {
    await app.close();
  });

  it('shows the crash screen with the error and keeps the last-crash record', async () => {
    const text = await app.page.getByTestId('crash-screen').innerText();
    expect(text).toContain('Une erreur inattendue est survenue');
    expect(text).toContain("Rien n'est perdu : tes cartes et tâches restent enregistrées côté serveur.");
    expect(text).toContain('Error: e2e crash');
    const record = JSON.parse((await storageItem(app.page, 'dernier_crash'))!);
    expect(record).toMatchObject({ nom: 'Error', message: 'e2e crash' });
    expect(record.stack).toContain('e2e crash');
    expect(record.componentStack).toContain('TabLabel');
    expect(record.date).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('copies the detail, then reads "Copié !"', async () => {
    await app.page.getByText('Copier le détail').click();
    await app.page.getByText('Copié !').waitFor();
    const copied = await app.page.evaluate(() => navigator.clipboard.readText());
    expect(copied.startsWith('Error: e2e crash\n\n')).toBe(true);
    expect(copied).toContain('TabLabel');
  });

  it('mails the detail to the support address with the app version', async () => {
    await app.page.getByText('Signaler par mail').click();
    const [link] = await opened(app);
    expect(link.startsWith('mailto:support@orvel.example?subject=Bug%20Orvel%20v1.4.0&body=')).toBe(true);
    const body = mailBody(link);
    expect(body.startsWith('Décris ici le problème rencontré (web) :\n\nError: e2e crash')).toBe(true);
    expect(body.length).toBeLessThanOrEqual('Décris ici le problème rencontré (web) :\n\n'.length + 1500);
  });

  it('retry draws the interface again and the last-crash dialog shows that crash', async () => {
    await app.page.evaluate(() => localStorage.removeItem('__e2e_crash'));
    await app.page.getByText('Réessayer').click();
    await app.page.getByText('Un plantage a été détecté').waitFor();
    const dialog = await app.page.getByTestId('last-crash').innerText();
    expect(dialog).toContain(' - voici le détail, pratique à transmettre.');
    expect(dialog).toContain('Error: e2e crash');
    // The interface is drawn again behind the dialog, which keeps it out of the accessibility tree meanwhile.
    expect((await app.page.locator('[role="tab"]').allInnerTexts()).join('\n')).toContain('TASKS');

    await app.page.evaluate(() => ((window as any).__e2eOpened = []));
    await app.page.getByTestId('last-crash').getByText('Signaler par mail').click();
    const [link] = await opened(app);
    expect(mailBody(link)).toContain('Error: e2e crash');
  });

  it('"Fermer" removes the record, and a reload shows no dialog', async () => {
    await app.page.getByText('Fermer').click();
    await app.page.waitForFunction(() => localStorage.getItem('dernier_crash') === null);
    expect(await app.page.getByTestId('last-crash').count()).toBe(0);
    await app.page.reload();
    await waitForPath(app.page, '/tasks');
    await app.page.waitForSelector('[data-testid="ready-tree"]');
    await app.page.waitForTimeout(500);
    expect(await app.page.getByTestId('last-crash').count()).toBe(0);
  });
});

describe('a failure without a stack', () => {
  it('shows "(pas de stack trace)" on the screen and in the dialog', async () => {
    const app = await openApp(b.browser, {
      signedIn: BOB,
      initScript: CRASH_SCRIPT,
      storage: { __e2e_crash: '1', __e2e_crash_nostack: '1', ...FEED_SEEN },
      waitForGate: false,
    });
    await app.page.getByTestId('crash-screen').waitFor({ timeout: 15000 });
    expect(await app.page.getByTestId('crash-screen').innerText()).toContain('(pas de stack trace)');
    await app.page.evaluate(() => localStorage.removeItem('__e2e_crash'));
    await app.page.reload();
    await app.page.getByText('Un plantage a été détecté').waitFor({ timeout: 10000 });
    expect(await app.page.getByTestId('last-crash').innerText()).toContain('(pas de stack trace)');
    await app.close();
  });
});

describe('a retry after signing in by a launch URL', () => {
  it('does not exchange the token again and keeps the user signed in', async () => {
    const token = await standin.ssoToken(BOB);
    const app = await openApp(b.browser, {
      shell: { launchUrls: [`orvel://callback?token=${token}`] },
      initScript: CRASH_SCRIPT,
      storage: { __e2e_crash: '1', ...FEED_SEEN, ...pendingSignOn() },
      waitForGate: false,
    });
    await app.page.getByTestId('crash-screen').waitFor({ timeout: 15000 });
    expect(await standin.validations(token)).toBe(1);
    await app.page.evaluate(() => localStorage.removeItem('__e2e_crash'));
    await app.page.getByText('Réessayer').click();
    await app.page.getByText('Fermer').click();
    await app.page.waitForTimeout(1500);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    expect(await tabLabels(app.page)).toContain('TASKS');
    expect(await standin.validations(token)).toBe(1);
    await app.close();
  });
});
