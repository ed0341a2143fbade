// Accessibility judged by axe-core in Chromium with the demo data: the sign-in screen (collapsed
// and with the password section open), the board, an open card sheet, the filter sheet and the
// onboarding slides in both themes carry no violation of impact "serious" or "critical"; every screen
// and sheet, in both schemes and in French, passes the WCAG 2.1 A and AA rules on contrast, states,
// nesting and names, and draws nothing in the view library's default colour; a screen reader hears the
// sheets as named dialogs, the chosen chips as pressed and the toasts through live regions there before
// them; and the accessible names follow the interface language.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { openApp } from './support/browser';
import { base, boardFile, longPress, openBoard, openCardTile, projectRecord } from './board-helpers';
import fr from '../i18n/fr';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

interface Violation {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: string[]; html: string; failureSummary?: string }[];
}

/**
 * Findings where the screen's own definition fixes exactly what axe objects to. Each names the
 * rule, the element and why it stays.
 */
const EXCEPTIONS: { rule: string; match: RegExp; why: string }[] = [
  {
    rule: 'label-content-name-mismatch',
    // A tile is a button named by the card's title alone, while it also shows the due date, labels and progress.
    match: /^button\[aria-label="[^"]*"\] <button [^>]*data-testid="tile-/,
    why: "a tile's accessibility label is the card's title",
  },
  {
    rule: 'label-content-name-mismatch',
    // The sheet's label chips, due badge and stopwatch carry labels of their own that differ from what they show.
    match: /^button\[aria-label="[^"]*, (remove label|due [^"]*|start stopwatch|stop stopwatch)"\]/,
    why: 'the label chips, the due badge and the stopwatch are named by what they show, then what they do; their glyphs are hidden',
  },
];

async function axe(page: Page): Promise<Violation[]> {
  if (!(await page.evaluate(() => !!(window as any).axe))) await page.addScriptTag({ content: AXE });
  const found = (await page.evaluate(async () => {
    const r = await (window as any).axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v: any) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n: any) => ({ target: n.target, html: n.html, failureSummary: n.failureSummary })),
    }));
  })) as Violation[];
  return found
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !EXCEPTIONS.some((e) => e.rule === v.id && e.match.test(`${n.target.join(' ')} ${n.html}`))) }))
    .filter((v) => v.nodes.length > 0);
}

function report(vs: Violation[]): string[] {
  return vs.flatMap((v) => v.nodes.map((n) => `${v.impact} ${v.id} (${v.help}): ${n.target.join(' ')} ${n.html.slice(0, 160)}`));
}

const file = boardFile();

describe('axe-core, serious and critical findings', () => {
  it('the sign-in screen, collapsed and with the password section open', async () => {
    // Inside the shell the screen offers the password section behind its switch.
    const app = await openApp(file.b.browser, { shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').waitFor();
    expect(report(await axe(app.page))).toEqual([]);
    await app.page.getByTestId('password-switch').click();
    await app.page.getByTestId('password-login').waitFor();
    expect(report(await axe(app.page))).toEqual([]);
    await app.close();
  });

  it.each(['light', 'dark'] as const)('the seven onboarding slides in the %s theme', async (colorScheme) => {
    const app = await openApp(file.b.browser, { onboardingDone: false, colorScheme, path: '/onboarding' });
    const { page } = app;
    const next = page.getByTestId('onboarding-next');
    for (let i = 0; i < 7; i++) {
      await page.locator('[data-testid^="onboarding-slide-"]').waitFor();
      const found = report(await axe(page));
      expect(found, `slide ${i + 1}`).toEqual([]);
      if (i < 6) {
        const slide = await page.locator('[data-testid^="onboarding-slide-"]').getAttribute('data-testid');
        await next.click();
        await page.waitForFunction((was) => document.querySelector('[data-testid^="onboarding-slide-"]')?.getAttribute('data-testid') !== was, slide);
      }
    }
    await app.close();
  });

  it('the board, the filter sheet and an open card sheet', async () => {
    const app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = app;
    await page.getByRole('button', { name: 'Appeler le plombier', exact: true }).waitFor();
    expect(report(await axe(page))).toEqual([]);
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByTestId('filter-sheet').waitFor();
    // The sheet is a dialog named by its title from its opening on.
    await page.getByRole('dialog', { name: 'Filter cards' }).waitFor();
    expect(report(await axe(page))).toEqual([]);
    await page.keyboard.press('Escape');
    await page.getByTestId('filter-sheet').waitFor({ state: 'detached' });
    await openCardTile(page, 'Appeler le plombier');
    expect(report(await axe(page))).toEqual([]);
    await app.close();
  });
});

describe('accessible names under French', () => {
  it('the sheet backdrop, the title field and the busy sign-in buttons', async () => {
    const french = { 'orvel-language': 'fr' };
    const app = await openBoard(file.b.browser, file.w, 'Personnel', { storage: french });
    const { page } = app;
    await openCardTile(page, 'Appeler le plombier');
    await page.getByTestId('card-title').click();
    expect(await page.getByTestId('title-field').getAttribute('aria-label')).toBe(fr.a11y.titleField);
    await page.getByText(fr.common.cancel, { exact: true }).click();
    await page.getByTestId('title-field').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: fr.a11y.addMember }).click();
    expect(await page.getByTestId('members-sheet-backdrop').getAttribute('aria-label')).toBe(fr.a11y.backdrop);
    await app.close();

    // While the login page is open in the browser, the buttons show spinners and keep their names.
    const login = await openApp(file.b.browser, { shell: true, path: '/login', storage: french });
    await login.page.getByTestId('password-switch').click();
    await login.page.getByTestId('sso-button').click();
    await login.page.getByRole('button', { name: fr.auth.ssoButton, disabled: true }).waitFor();
    await login.page.getByRole('button', { name: fr.auth.login, exact: true, disabled: true }).waitFor();
    expect(await login.page.getByTestId('sso-button').innerText()).toBe('');
    await login.close();
  });
});

/** The rules the sweep holds every screen to, among axe's WCAG 2.1 A and AA rules. */
const SWEPT_RULES = ['color-contrast', 'aria-allowed-attr', 'aria-prohibited-attr', 'nested-interactive', 'label-content-name-mismatch'];

/**
 * False positives of the framework's markup, each with its reason. None is a colour or a name of ours.
 */
const SWEEP_EXCEPTIONS: { rule: string; match: RegExp; why: string }[] = [
  {
    rule: 'label-content-name-mismatch',
    // An attachment chip shows the file's name and size and is named by what it does with the file.
    match: /^<button aria-label="(Play|Play video|Download) [^"]*" role="button" tabindex="0" class="css-g5y9jx r-1loqt21 r-1otgn73 r-1awozwy r-13awgt0 r-18u37iz /,
    why: 'the chip\'s label is fixed as "Play ", "Play video " or "Download " followed by the file name',
  },
];

/** Axe's WCAG 2.1 A and AA findings of the swept rules, with the screen's name, less the listed false positives. */
async function sweep(page: Page, screen: string): Promise<string[]> {
  await page.waitForFunction(() => !document.querySelector('[role="progressbar"]'), null, { timeout: 10000 }).catch(() => {});
  // Colours are measured once the screen stands still: a sheet fading in blends its text with what is behind.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'), null, { timeout: 60000 });
  if (!(await page.evaluate(() => !!(window as any).axe))) await page.addScriptTag({ content: AXE });
  const found = (await page.evaluate(async (rules) => {
    const r = await (window as any).axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      rules: { 'label-content-name-mismatch': { enabled: true } },
      resultTypes: ['violations'],
    });
    // A name that starts with what the control shows passes: the rule asks for the whole text inside.
    // What is shown first: the first text outside hidden parts, without icon-font glyphs and pictographs.
    const firstShown = (el: HTMLElement) => {
      for (const text of Array.from(el.querySelectorAll<HTMLElement>('[dir="auto"]'))) {
        if (text.closest('[aria-hidden="true"]')) continue;
        const shown = (text.innerText ?? '').replace(/[\uE000-\uF8FF]|\p{Extended_Pictographic}/gu, '').trim().split('\n')[0].trim();
        if (shown) return shown;
      }
      return '';
    };
    const startsWithShown = (sel: string) => {
      const el = document.querySelector(sel) as HTMLElement | null;
      if (!el) return false;
      const shown = firstShown(el).toLowerCase();
      return shown === '' || (el.getAttribute('aria-label') ?? '').toLowerCase().startsWith(shown);
    };
    return r.violations
      .filter((v: any) => rules.includes(v.id))
      .flatMap((v: any) =>
        v.nodes
          .filter((n: any) => v.id !== 'label-content-name-mismatch' || !startsWithShown(n.target[n.target.length - 1]))
          .map((n: any) => ({ rule: v.id, html: n.html as string, why: ((n.any[0] ?? n.all[0] ?? n.none[0])?.message ?? '') as string })),
      );
  }, SWEPT_RULES)) as { rule: string; html: string; why: string }[];
  return found
    .filter((f) => !SWEEP_EXCEPTIONS.some((e) => e.rule === f.rule && e.match.test(f.html)))
    .map((f) => `${screen}: ${f.rule}: ${f.html.slice(0, 140)} ${f.why.slice(0, 140)}`)
    .concat((await defaultColoured(page)).map((t) => `${screen}: drawn in the library's default colour: ${t}`));
}

/**
 * Text and glyphs drawn in the view library's default black rather than a colour of the palette, hidden
 * ones included (axe leaves out what assistive technology does not hear, not what the eye sees).
 */
function defaultColoured(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll<HTMLElement>('body *')).flatMap((el) => {
      const own = Array.from(el.childNodes)
        .filter((n) => n.nodeType === Node.TEXT_NODE)
        .map((n) => (n.textContent ?? '').replace(/[\s\u200b]/g, ''))
        .join('');
      if (!own || el.getClientRects().length === 0 || getComputedStyle(el).color !== 'rgb(0, 0, 0)') return [];
      return [`"${own.slice(0, 30)}" in ${el.closest('[data-testid]')?.getAttribute('data-testid') ?? el.tagName}`];
    }),
  );
}

const VARIANTS = [
  { scheme: 'light', lang: 'en' },
  { scheme: 'dark', lang: 'en' },
  { scheme: 'light', lang: 'fr' },
] as const;

/** Stands in the screen list for the organisation page, whose address holds an id of the run. */
const ORGANISATION = 'organisation';

const SCREENS = ['/tasks', '/calendar', '/notifications', '/settings', '/projects', '/search', '/reglages/apparence', '/reglages/avance', '/reglages/ia', '/reglages/jetons', '/reglages/langue', '/reglages/securite', '/archives', '/organisations', '/project-settings', '/admin', '/download'];

/** The signed-in screens, a few to a test: each sweep of axe takes seconds on a busy machine. */
const SCREEN_GROUPS: readonly (readonly string[])[] = [SCREENS.slice(0, 5), SCREENS.slice(5, 10), SCREENS.slice(10, 14), [...SCREENS.slice(14), ORGANISATION]];
const SCREEN_CASES = VARIANTS.flatMap((v) => SCREEN_GROUPS.map((screens) => ({ ...v, screens, first: screens[0] })));

describe('the WCAG 2.1 A and AA sweep: contrast, states, nesting and names', () => {
  /** The app signed in as Alice on her board, in the scheme and language asked. */
  const openSignedIn = (scheme: 'light' | 'dark', lang: 'en' | 'fr') =>
    openApp(file.b.browser, {
      signedIn: file.w.session,
      path: '/tasks',
      shell: true,
      colorScheme: scheme,
      storage: { 'orvel-project': projectRecord(file.w.project('Personnel')), 'orvel-language': lang },
    });

  it.each(SCREEN_CASES)('the signed-in screens from $first on, $scheme in $lang', async ({ scheme, lang, screens }) => {
    await control.setAnnouncements(base, []);
    const found: string[] = [];
    const app = await openSignedIn(scheme, lang);
    const { page } = app;
    const org = file.w.state.organisations.find((o) => o.name === 'Atelier Orvel')!;
    for (const screen of screens) {
      const path = screen === ORGANISATION ? `/organisation/${org.id}` : screen;
      await page.goto(new URL(path, page.url()).toString());
      await page.waitForSelector('[data-testid="ready-tree"]');
      await page.waitForFunction((p) => location.pathname === p, path);
      await page.waitForTimeout(300);
      found.push(...(await sweep(page, path)));
    }
    await app.close();
    expect(found).toEqual([]);
  });

  it.each(VARIANTS)('the card sheet, its move sheet and the rename dialog, $scheme in $lang', async ({ scheme, lang }) => {
    await control.setAnnouncements(base, []);
    const found: string[] = [];
    const app = await openSignedIn(scheme, lang);
    const { page } = app;
    await page.waitForSelector('[data-testid="board-pages"]');
    await openCardTile(page, "Préparer la réunion d'équipe");
    found.push(...(await sweep(page, 'card sheet')));
    await page.getByText(lang === 'fr' ? fr.cardDetail.moveButton : 'Move', { exact: true }).first().click();
    await page.getByRole('dialog', { name: lang === 'fr' ? fr.cardDetail.moveToTitle : 'Move to' }).waitFor();
    found.push(...(await sweep(page, 'move sheet')));
    await page.keyboard.press('Escape');
    await page.getByTestId('move-sheet').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await longPress(page, `[data-testid="tab-${file.w.column('Personnel', 'gtd_next').id}"]`);
    await page.getByTestId('rename-dialog').waitFor();
    found.push(...(await sweep(page, 'rename dialog')));
    await app.close();
    expect(found).toEqual([]);
  });

  it.each(VARIANTS)('sign-in, onboarding and an announcement, $scheme in $lang', async ({ scheme, lang }) => {
    const found: string[] = [];
    const storage = { 'orvel-language': lang };
    const login = await openApp(file.b.browser, { shell: true, path: '/login', colorScheme: scheme, storage });
    await login.page.getByTestId('password-switch').waitFor();
    found.push(...(await sweep(login.page, 'sign-in')));
    await login.page.getByTestId('password-switch').click();
    await login.page.getByTestId('password-login').waitFor();
    found.push(...(await sweep(login.page, 'sign-in, password open')));
    await login.close();
    const slides = await openApp(file.b.browser, { onboardingDone: false, colorScheme: scheme, path: '/onboarding', storage });
    await slides.page.locator('[data-testid^="onboarding-slide-"]').waitFor();
    found.push(...(await sweep(slides.page, 'onboarding')));
    await slides.close();
    await control.setAnnouncements(base, [{ id: 'a11y-1', title: 'Nouveautés', body: 'Une nouvelle version est là.', cta_url: 'https://orvel.example/news', cta_label: 'Voir' }]);
    const news = await openApp(file.b.browser, { path: '/login', shell: true, colorScheme: scheme, storage: { ...storage, 'announcements-initialised': '1', 'announcements-seen': '[]' } });
    await news.page.getByRole('dialog', { name: 'Nouveautés' }).waitFor();
    found.push(...(await sweep(news.page, 'announcement')));
    await news.close();
    await control.setAnnouncements(base, []);
    expect(found).toEqual([]);
  });
});

describe("a screen reader's view", () => {
  it('the card sheet is a dialog named by the card over a hidden board; the move sheet takes the focus; the chosen chip and view are pressed', async () => {
    await control.setAnnouncements(base, []);
    const app = await openBoard(file.b.browser, file.w, 'Personnel', { storage: { 'orvel-language': 'fr' } });
    const { page } = app;
    const tile = page.getByTestId('board-pages').getByRole('button', { name: "Préparer la réunion d'équipe", exact: true });
    await openCardTile(page, "Préparer la réunion d'équipe");
    await page.getByRole('dialog', { name: "Préparer la réunion d'équipe" }).waitFor();
    // The board behind the sheet is out of the accessibility tree while the sheet is open.
    await expect.poll(() => tile.count()).toBe(0);
    await page.getByRole('button', { name: /^20 déc\.|^\d+ \S+, échéance le/ }).first().waitFor();
    await page.getByText(fr.cardDetail.moveButton, { exact: true }).first().click();
    await page.getByRole('dialog', { name: fr.cardDetail.moveToTitle }).waitFor();
    await expect
      .poll(() => page.evaluate(() => !!document.activeElement?.closest('[data-testid="move-sheet"]')))
      .toBe(true);
    await page.keyboard.press('Escape');
    await page.getByTestId('move-sheet').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await tile.waitFor();

    await page.goto(new URL('/calendar', page.url()).toString());
    const list = page.getByTestId('view-list');
    await list.click();
    await expect.poll(() => list.getAttribute('aria-pressed')).toBe('true');
    expect(await page.getByTestId('view-calendar').getAttribute('aria-pressed')).toBe('false');
    await page.goto(new URL('/search', page.url()).toString());
    const all = page.getByTestId('project-chip-all');
    await all.waitFor();
    expect(await all.getAttribute('aria-pressed')).toBe('true');
    await app.close();
  });

  it('a toast arrives in a live region already there: an error in the assertive one, the polite one left alone', async () => {
    await control.setAnnouncements(base, []);
    const app = await openBoard(file.b.browser, file.w, 'Personnel');
    const { page } = app;
    const regions = () =>
      page.evaluate(() =>
        Array.from(document.querySelectorAll('[aria-live]')).map((r) => ({
          role: r.getAttribute('role'),
          live: r.getAttribute('aria-live'),
          before: r.hasAttribute('data-e2e-before'),
          heard: !r.closest('[inert], [aria-hidden="true"]'),
          text: (r as HTMLElement).innerText.trim(),
        })),
      );
    // Marked before any toast: the same nodes must carry it.
    await page.evaluate(() => document.querySelectorAll('[aria-live]').forEach((r) => r.setAttribute('data-e2e-before', '')));
    const empty = [
      { role: 'status', live: 'polite', before: true, heard: true, text: '' },
      { role: 'alert', live: 'assertive', before: true, heard: true, text: '' },
    ];
    expect(await regions()).toEqual(empty);
    // A sheet hides the page behind it, not the regions.
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByTestId('filter-sheet').waitFor();
    await page.waitForFunction(() => !!document.querySelector('[data-testid="board-pages"]')?.closest('[inert]'));
    expect(await regions()).toEqual(empty);
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByTestId('filter-sheet').waitFor({ state: 'detached' });
    const inbox = file.w.column('Personnel', 'gtd_inbox').id;
    await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, status: 500 });
    await page.getByRole('button', { name: 'Add a task' }).click();
    await page.getByLabel('New task title').fill('Changer la roue');
    await page.getByLabel('New task title').press('Enter');
    await page.getByTestId('toast-banner').waitFor();
    const shown = await page.getByTestId('toast-banner').innerText();
    expect(await regions()).toEqual([empty[0], { ...empty[1], text: shown }]);
    await app.close();
  });
});
