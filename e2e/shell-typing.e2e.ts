// Typing fast in the real shell window and pressing the button at once: what is saved is the whole
// text, the last keys included (a click can reach the page ahead of key presses still queued).
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ALICE } from './support/browser';
import { standin } from './support/standin';
import { Profile, line, pixel, screenshot, settled, shellSkip, startX, stopShell, until } from './shell-helpers';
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
  beforeAll(async () => {
    await standin.reset('demo');
    x = await startX();
    profile = new Profile();
    env = profile.env(x.display);
    shell = await signedInWindow(profile, env, shots, ALICE);
  }, 120000);

  afterAll(async () => {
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
});
