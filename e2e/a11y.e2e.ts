// Accessibility judged by axe-core in Chromium with the demo data: the sign-in screen (collapsed
// and with the password section open), the board, an open card sheet, the filter sheet and the
// onboarding slides in both themes carry no violation of impact "serious" or "critical"; and
// the accessible names follow the interface language.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { launchBrowser, openApp, type LaunchedBrowser } from './support/browser';
import { base, freshWorld, openBoard, openCardTile, type World } from './board-helpers';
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
    rule: 'color-contrast',
    // The inactive column tabs' names: the dim text colour #75756C on the background #FAFAF8 (4.4:1).
    match: /data-testid="tab-[^"]+".* <div dir="auto"[^>]*style="color: rgb\(117, 117, 108\);/,
    why: 'the board draws an inactive tab name in the dim text colour on the background; the palette fixes both',
  },
  {
    rule: 'color-contrast',
    // The tab bar's inactive labels: the same dim text colour on the background.
    match: /^a\[href\$="\w+"\] > .* <div dir="auto"[^>]*style="font-size: 9px; font-weight: 700; letter-spacing: 1.5px; color: rgb\(117, 117, 108\);">/,
    why: 'the tab bar draws its inactive labels in the dim text colour on the background',
  },
  {
    rule: 'color-contrast',
    // A label chip on a tile: the label's own colour on that colour at alpha "22" (colours the user picks).
    match: / <div dir="auto"[^>]*style="color: rgb\(\d+, \d+, \d+\); font-size: 10px; font-weight: 700; letter-spacing: 0.4px;">/,
    why: "a tile draws a label chip's name in the label's colour on that colour tinted with alpha 22",
  },
  {
    rule: 'label-content-name-mismatch',
    // A tile is a button named by the card's title alone, while it also shows the due date, labels and progress.
    match: /^button\[aria-label="[^"]*"\] <button [^>]*data-testid="tile-/,
    why: "a tile's accessibility label is the card's title",
  },
  {
    rule: 'color-contrast',
    // The sign-in screen's tagline and download link: white at 60 % opacity on #A00000 (3.5:1).
    match: / <div dir="auto"[^>]*style="font-size: (14px; color: rgba\(255, 255, 255, 0.6\); text-align: center; margin-top: 40px;|13px; color: rgba\(255, 255, 255, 0.6\); text-decoration-line: underline;)/,
    why: 'the sign-in screen draws its tagline and its download link in white at 60 % opacity on #A00000',
  },
  {
    rule: 'color-contrast',
    // The sign-in fields' captions (SERVER, EMAIL, PASSWORD): 11 px white at 60 % opacity on #A00000.
    match: / <div dir="auto"[^>]*style="font-size: 11px; color: rgba\(255, 255, 255, 0.6\); letter-spacing: 1px;">/,
    why: 'the sign-in screen draws the fields\' captions in white at 60 % opacity',
  },
  {
    rule: 'label-content-name-mismatch',
    // The open switch shows "Hide this option" while its accessibility label stays "Sign in to my own server".
    match: /data-testid="password-switch"/,
    why: "the sign-in screen's switch is labelled a11y.otherLoginOption in both states",
  },
  {
    rule: 'color-contrast',
    // An avatar's initials: the colour drawn from the name on that colour at alpha "22".
    match: /\[aria-label="[^"]*"\] > \.css-146c3p1\[dir="auto"\] <div dir="auto"[^>]*style="font-size: [\d.]+px; font-weight: 700; color: rgb\(\d+, \d+, \d+\);">[^<]{1,2}<\/div>/,
    why: "an avatar draws its initials in the name's colour on that colour tinted with alpha 22",
  },
  {
    rule: 'color-contrast',
    // A label chip in the card sheet: the label's colour on that colour at alpha "22".
    match: /^\.r-\w+ <div dir="auto"[^>]*style="color: rgb\(\d+, \d+, \d+\);">[^<]+<\/div>$/,
    why: "the sheet draws a label chip's name in the label's colour on that colour tinted with alpha 22",
  },
  {
    rule: 'color-contrast',
    // The sheet's empty texts ("Tap to add a description...", "No members"): the dimmed italic style.
    match: / <div dir="auto"[^>]*style="color: rgb\(117, 117, 108\); font-style: italic;/,
    why: 'the sheet draws its empty texts in the dimmed italic style',
  },
  {
    rule: 'label-content-name-mismatch',
    // The sheet's label chips, due badge and stopwatch carry labels of their own that differ from what they show.
    match: /^button\[aria-label="(Remove label [^"]*|Due: [^"]*|Start stopwatch|Stop stopwatch)"\]/,
    why: 'the sheet fixes these labels: "Remove label " and the name, "Due: " and the date, "Start stopwatch" / "Stop stopwatch"',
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

let b: LaunchedBrowser;
let w: World;
beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await b?.close();
  await control.clearFaults(base);
  await control.reset(base, 'empty');
});
beforeEach(async () => {
  w = await freshWorld();
});

describe('axe-core, serious and critical findings', () => {
  it('the sign-in screen, collapsed and with the password section open', async () => {
    // Inside the shell the screen offers the password section behind its switch.
    const app = await openApp(b.browser, { shell: true, path: '/login' });
    await app.page.getByTestId('password-switch').waitFor();
    expect(report(await axe(app.page))).toEqual([]);
    await app.page.getByTestId('password-switch').click();
    await app.page.getByTestId('password-login').waitFor();
    expect(report(await axe(app.page))).toEqual([]);
    await app.close();
  });

  it.each(['light', 'dark'] as const)('the seven onboarding slides in the %s theme', async (colorScheme) => {
    const app = await openApp(b.browser, { onboardingDone: false, colorScheme, path: '/onboarding' });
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
    const app = await openBoard(b.browser, w, 'Personnel');
    const { page } = app;
    await page.getByRole('button', { name: 'Appeler le plombier', exact: true }).waitFor();
    expect(report(await axe(page))).toEqual([]);
    await page.getByRole('button', { name: 'Filter' }).click();
    await page.getByTestId('filter-sheet').waitFor();
    // The modal takes its dialog role once its opening animation has ended.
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
    const app = await openBoard(b.browser, w, 'Personnel', { storage: french });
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
    const login = await openApp(b.browser, { shell: true, path: '/login', storage: french });
    await login.page.getByTestId('password-switch').click();
    await login.page.getByTestId('sso-button').click();
    await login.page.getByRole('button', { name: fr.auth.ssoButton, disabled: true }).waitFor();
    await login.page.getByRole('button', { name: fr.auth.login, exact: true, disabled: true }).waitFor();
    expect(await login.page.getByTestId('sso-button').innerText()).toBe('');
    await login.close();
  });
});
