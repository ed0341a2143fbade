// Typing fast in the real shell window and pressing the button at once: what is saved is the whole
// text, the last keys included (a click can reach the page ahead of key presses still queued). And the
// keyboard there: Tab never walks into a tab screen not shown, and a card closed with Escape gives the
// focus back to its tile, with the ring drawn at every stop.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ALICE } from './support/browser';
import { standin } from './support/standin';
import { PageInspector, Profile, click, freePort, inspectorEnv, line, pixel, screenshot, settled, shellSkip, startX, stopShell, until } from './shell-helpers';
import { RED, openCard, runsOf, signedInWindow, xdotool } from './shell-typing-helpers';

const SKIP = shellSkip({ tools: ['/usr/bin/convert'], hint: '; ./test.sh builds it before the end-to-end suites' });
if (SKIP) console.warn(`shell typing suite skipped: ${SKIP}`);

// Alice's "Appeler le plombier" of the demo world: no description, no checklist, so that its comment
// field is on screen.
const CARD = 'c16';
const TYPED = 'abcdefghij klmnopqrs tuvwxyz12';
const SURFACE = '#FFFFFF';
// The engine's own colours: behind selected text, and the ring around a focused field.
const SELECTION = '#BFD7F2';
const FOCUS_RING = '#2563EB';

let x: { display: string; stop: () => void } | null = null;
const shots = mkdtempSync(join(tmpdir(), 'orvel-shell-typing-'));

async function saved(method: string, path: string): Promise<any> {
  return until(`the ${method} ${path}`, async () => (await standin.requests(path, method).catch(() => [])).at(-1)?.json, 20000);
}

describe.skipIf(!!SKIP)('typing in the real shell', () => {
  let profile: Profile;
  let env: NodeJS.ProcessEnv;
  let shell: Awaited<ReturnType<typeof signedInWindow>>;
  let page: PageInspector;
  beforeAll(async () => {
    await standin.reset('demo');
    x = await startX();
    profile = new Profile();
    env = profile.env(x.display);
    const port = await freePort();
    shell = await signedInWindow(profile, env, shots, ALICE, inspectorEnv(env, port));
    page = await PageInspector.connect(port);
  }, 120000);

  afterAll(async () => {
    page?.close();
    if (shell) await stopShell(shell);
    profile?.close();
    x?.stop();
    await standin.reset('empty');
    console.info(`shell screenshots: ${shots}`);
  });

  it('30 characters typed fast and Save pressed at once: the title saved has all 30', async () => {
    expect(TYPED).toHaveLength(30);
    await openCard(env, shots, CARD);
    // The title opens its editor; Save is the red button under the field.
    xdotool(env, 'mousemove', '200', '80', 'click', '1');
    const save = await until('the title editor', () => runsOf(screenshot(env, shots, 'title-editor'), 30, 120, 140, RED, 20)[0], 15000);
    xdotool(env, 'key', 'ctrl+a');
    // The old title drawn on the selection's colour: the field had the keys, and what is typed replaces it.
    await until('the title selected', () => line(screenshot(env, shots, 'title-selected'), 36, 90, 240, 1).filter((c) => c === SELECTION).length > 40, 15000);
    await standin.clearRequests();
    // xdotool's "type" takes the rest of its line as text: the click is a command of its own, sent at once after.
    xdotool(env, 'type', '--delay', '8', TYPED);
    xdotool(env, 'mousemove', '30', String(Math.round((save[0] + save[1]) / 2)), 'click', '1');
    expect((await saved('PATCH', `/api/cards/${CARD}`)).title).toBe(TYPED);
  }, 90000);

  it('a comment typed fast and sent at once is sent whole', async () => {
    // Escape closes the sheet the first case left open, once its save has come back and closed the title's editor
    // (before that, Escape is the editor's).
    await settled(env, shots, 'before-escape', 'the first case at rest', (s) => pixel(s, 90, 23) === RED && runsOf(s, 30, 120, 140, RED, 20).length === 0, 30000);
    xdotool(env, 'key', 'Escape');
    // Gone, not fading (a card opened while the sheet fades out goes with it): the tasks screen's add button drawn
    // at its full colour, and the screen still.
    await settled(env, shots, 'sheet-closed', 'the sheet gone', (s) => pixel(s, 90, 23) !== RED && pixel(s, 1216, 698) === RED, 30000);
    const shot = await openCard(env, shots, CARD);
    // The comment field: the white surface at the bottom of the sheet, left of its send button.
    const field = runsOf(shot, 300, 450, 280, SURFACE, 30).at(-1);
    expect(field, 'the comment field').toBeTruthy();
    const y = Math.round((field![0] + field![1]) / 2);
    xdotool(env, 'mousemove', '300', String(y), 'click', '1');
    await until('the comment field focused', () => line(screenshot(env, shots, 'comment-focused'), 14, y, 12, 1).includes(FOCUS_RING), 15000);
    await standin.clearRequests();
    xdotool(env, 'type', '--delay', '8', TYPED);
    xdotool(env, 'mousemove', '1236', String(field![1] - 20), 'click', '1');
    const sent = await saved('POST', `/api/cards/${CARD}/comments`).finally(() => screenshot(env, shots, 'comment-sent'));
    expect(sent.content).toBe(TYPED);
  }, 90000);

  it('after the other tabs, Tab from "Add a task" stops on the bar\'s tabs only, each with its ring; Escape on a card opened with Enter gives its tile the focus back', async () => {
    // The sheet the last case left open goes first.
    xdotool(env, 'key', 'Escape');
    await until('the sheet gone', () => page.evaluate<boolean>(SHEET_GONE), 30000);
    const tabs = await page.evaluate<Rect[]>(`Array.from(document.querySelectorAll('${BOTTOM_BAR} [role="tab"]')).map((t) => (${RECT})(t))`);
    expect(tabs).toHaveLength(4);
    // Without a window manager the window sits at the screen's origin: the page's coordinates are the screen's.
    for (const [i, path] of [[1, '/calendar'], [2, '/notifications'], [3, '/settings'], [0, '/tasks']] as const) {
      await click(env, tabs[i].x + tabs[i].w / 2, tabs[i].y + tabs[i].h / 2, 0);
      await until(`the ${path} tab`, () => page.evaluate<boolean>(`location.pathname === ${JSON.stringify(path)}`), 30000);
    }
    await until('the board given back', () => page.evaluate<boolean>(`!document.querySelector('[data-testid="tasks-screen"]').closest('[inert]')`), 30000);
    await page.evaluate(`document.querySelector('[aria-label="Add a task"]').focus()`);
    const stops: Stop[] = [];
    for (let i = 0; i < 5; i++) {
      const before = stops.at(-1)?.name ?? 'Add a task';
      xdotool(env, 'key', 'Tab');
      const stop = await until('the next stop', async () => {
        const now = await page.evaluate<Stop>(FOCUSED);
        return now.name !== before ? now : null;
      }, 15000);
      stops.push(stop);
      if (stop.where === 'body') break;
      expect(await ringed(env, `tab-walk-${i + 1}`, stop.rect!), `the ring around ${stop.name}`).toBe(true);
    }
    // The four tabs, then out of the page: nothing of the screens visited before.
    expect(stops.map((s) => [s.where, s.hidden])).toEqual([...Array(4).fill(['tab bar', false]), ['body', false]]);

    // A tile with the focus, Enter, and Escape: the focus is back on the tile, its ring drawn.
    await page.evaluate(`document.querySelector('[data-testid="tile-${CARD}"]').focus()`);
    xdotool(env, 'key', 'Return');
    await until('the sheet opened, the focus in it', () => page.evaluate<boolean>(`!!document.activeElement.closest('[data-testid="card-detail"]')`), 30000);
    await settled(env, shots, 'sheet-by-enter', 'the sheet at rest', (shot) => pixel(shot, 90, 23) === RED, 30000);
    xdotool(env, 'key', 'Escape');
    await until('the sheet gone', () => page.evaluate<boolean>(SHEET_GONE), 30000);
    const back = await page.evaluate<Stop>(FOCUSED);
    expect([back.where, back.testId, back.hidden]).toEqual(['tasks-screen', `tile-${CARD}`, false]);
    expect(await ringed(env, 'tile-after-escape', back.rect!), 'the ring around the tile').toBe(true);
  }, 120000);
});

interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}
interface Stop {
  where: string;
  name: string;
  testId: string | null;
  hidden: boolean;
  rect: Rect | null;
}

/** The bottom tab bar (the board's column strip is a tab list too). */
const BOTTOM_BAR = '[role="tablist"]:not(:has([data-testid^="tab-"]))';
const RECT = '(el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height) }; }';
const SHEET_GONE = `!document.querySelector('[data-testid="card-detail"]')`;
/** What has the focus: where it is (a screen, the tab bar, or the page itself), its name, whether it is out of reach, and its box. */
const FOCUSED = `(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return { where: 'body', name: '', testId: null, hidden: false, rect: null };
  const screen = el.closest('[data-testid$="-screen"]');
  return {
    where: screen ? screen.getAttribute('data-testid') : el.closest('[role="tablist"]') ? 'tab bar' : 'elsewhere',
    name: el.getAttribute('aria-label') || el.innerText.trim().slice(0, 40),
    testId: el.getAttribute('data-testid'),
    hidden: !!el.closest('[inert], [aria-hidden="true"]'),
    rect: (${RECT})(el),
  };
})()`;

/** The blue of the focus ring as the window draws it: the page's #2563EB outline comes out a shade darker. */
const ringBlue = (hex: string) => {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return r < 80 && g > 70 && g < 130 && b > 190;
};

/** Whether the focus ring is drawn along all four sides of the box (outside it, or just inside for the tabs). */
async function ringed(env: NodeJS.ProcessEnv, name: string, r: Rect): Promise<boolean> {
  const shot = await settled(env, shots, name, 'the ring drawn', () => true, 15000);
  const [x0, y0] = [Math.max(0, r.x - 5), Math.max(0, r.y - 5)];
  const [x1, y1] = [Math.min(1279, r.x + r.w + 4), Math.min(799, r.y + r.h + 4)];
  const sides = [
    line(shot, x0, y0, x1 - x0, 10),
    line(shot, x0, y1 - 9, x1 - x0, 10),
    line(shot, x0, y0, 10, y1 - y0),
    line(shot, x1 - 9, y0, 10, y1 - y0),
  ];
  // A 2 px ring: along most of each side, twice.
  const lengths = [x1 - x0, x1 - x0, y1 - y0, y1 - y0];
  return sides.every((side, i) => side.filter(ringBlue).length >= lengths[i]);
}
