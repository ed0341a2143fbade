// The card sheet over the board, against the stand-in: every edit and the body it sends.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { openApp } from './support/browser';
import { asAlice, base, boardFile, clearRequests, openBoard, openCardTile, projectRecord, requests, waitForRequest, writes } from './board-helpers';
import { contrastRatio } from '../lib/theme';

const file = boardFile();

const PERSO = 'Personnel';
const FETE = 'Fête de quartier';

async function cardByTitle(project: string, title: string): Promise<any> {
  for (const c of file.w.project(project).columns) {
    const cards = await asAlice(file.w, 'GET', `/api/columns/${c.id}/cards`);
    const hit = cards.find((k: any) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

async function goToTab(page: Page, columnId: string) {
  await page.getByTestId('tab-' + columnId).click();
  await page.waitForTimeout(500);
}

/** Collects the texts of the page's blocking dialogs, answering each with `accept`. */
function answerDialogs(page: Page, accept: boolean): string[] {
  const seen: string[] = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    void (accept ? d.accept() : d.dismiss());
  });
  return seen;
}

describe('title, description and due date', () => {
  it('saves the title, without line breaks, and hands it back to the tile', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(file.app.page, 'Appeler le plombier');
    await file.app.page.getByTestId('card-title').click();
    const field = file.app.page.getByTestId('title-field');
    await field.fill('Appeler le plombier lundi');
    await file.app.page.getByRole('button', { name: 'Save', exact: true }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${card.id}`)).json).toEqual({ title: 'Appeler le plombier lundi' });
    await file.app.page.getByTestId('card-title').waitFor();
    // A pasted line break saves at once, without it.
    await clearRequests();
    await file.app.page.getByTestId('card-title').click();
    await file.app.page.getByTestId('title-field').fill('Deux\nlignes');
    expect((await waitForRequest('PATCH', `/api/cards/${card.id}`)).json).toEqual({ title: 'Deuxlignes' });
    await file.app.page.getByTestId('card-close').click();
    await file.app.page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    await file.app.page.getByRole('button', { name: 'Deuxlignes', exact: true }).waitFor();
  });

  it.each([
    // Refused by the server: its text, in the notice.
    { status: 400, notice: 'An error occurred.\n\nError: boom', toast: null },
    // A 5xx may follow the server's action: the card is read back, shows the old title, and the user is told.
    { status: 500, notice: null, toast: 'The server did not confirm this change; it may not have been saved. Check again in a moment.' },
  ])('keeps the title editor open with the typed text when the save fails with $status', async ({ status, notice, toast }) => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(file.app.page, 'Appeler le plombier');
    const notices = answerDialogs(file.app.page, true);
    await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, status, body: 'boom', times: 4 });
    await file.app.page.getByTestId('card-title').click();
    await file.app.page.getByTestId('title-field').fill('Perdu ?');
    await file.app.page.getByRole('button', { name: 'Save', exact: true }).click();
    await file.app.page.waitForFunction(() => document.querySelectorAll('[data-testid="title-field"]').length === 1, null, { timeout: 15000 });
    if (notice) {
      await expect.poll(() => notices.length, { timeout: 15000 }).toBe(1);
      expect(notices[0]).toBe(notice);
    }
    if (toast) await file.app.page.getByTestId('toast-banner').getByText(toast).waitFor({ timeout: 20000 });
    else expect(notices).toHaveLength(1);
    expect(await file.app.page.getByTestId('title-field').inputValue()).toBe('Perdu ?');
    if (toast) expect(notices).toEqual([]);
  });

  it('edits the description with the toolbar and renders it as Markdown', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(file.app.page, 'Appeler le plombier');
    await file.app.page.getByText('Tap to add a description...').click();
    const field = file.app.page.getByTestId('description-field');
    await field.fill('Voir ');
    await field.press('End');
    await file.app.page.getByRole('button', { name: 'Bold' }).click();
    await expect.poll(() => field.inputValue()).toBe('Voir **texte**');
    // The placeholder word is selected: typing replaces it.
    await file.app.page.keyboard.type('vite');
    expect(await field.inputValue()).toBe('Voir **vite**');
    await file.app.page.getByRole('button', { name: 'Heading 1' }).click();
    await expect.poll(() => field.inputValue()).toBe('# Voir **vite**');
    await file.app.page.getByRole('button', { name: 'Save', exact: true }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${card.id}`)).json).toEqual({ description: '# Voir **vite**' });
    await file.app.page.locator('[data-testid="markdown"] h1 strong').waitFor();
  });

  it('renders tables, opens safe links through the shell and ignores javascript: links and raw HTML', async () => {
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    const md = [
      '| Jour | Heure |',
      '|---|---|',
      '| lundi | 9h |',
      '',
      '[site](https://example.org/plombier) [piège](javascript:alert(1)) [mail](mailto:p@example.org)',
      '',
      '<b id="raw">gras brut</b><img src="x" onerror="window.__pwned=1">',
      '',
      '![pixel](javascript:alert(2))',
    ].join('\n');
    await asAlice(file.w, 'PATCH', `/api/cards/${card.id}`, { description: md });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    await openCardTile(file.app.page, 'Appeler le plombier');
    const page = file.app.page;
    await page.locator('[data-testid="markdown"] table td', { hasText: 'lundi' }).waitFor();
    expect(await page.locator('#raw').count()).toBe(0);
    expect(await page.locator('[data-testid="markdown"] img').count()).toBe(0);
    expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
    const before = page.url();
    await page.getByRole('link', { name: 'site' }).click();
    await page.getByRole('link', { name: 'piège' }).click();
    await page.getByRole('link', { name: 'mail' }).click();
    await page.waitForTimeout(300);
    expect(file.app.openedUrls()).toEqual(['https://example.org/plombier', 'mailto:p@example.org']);
    expect(page.url()).toBe(before);
    // Link presses never open the editor.
    expect(await page.getByTestId('description-field').count()).toBe(0);
    expect(await page.locator('[data-testid="markdown"] a[href]').count()).toBe(0);
  });

  it('saves a day pressed in the calendar at 12:00 local time and clears it', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(file.app.page, 'Appeler le plombier');
    await file.app.page.getByTestId('due-badge').click();
    await file.app.page.getByTestId('calendar-picker').waitFor();
    const month = await file.app.page.getByTestId('calendar-month').innerText();
    await file.app.page.getByRole('button', { name: `15 ${month}` }).click();
    const req = await waitForRequest('PATCH', `/api/cards/${card.id}`);
    const due = (req.json as any).due_date as number;
    const local = await file.app.page.evaluate((ms) => {
      const d = new Date(ms);
      return [d.getDate(), d.getHours(), d.getMinutes()];
    }, due);
    expect(local).toEqual([15, 12, 0]);
    await file.app.page.getByTestId('calendar-picker').waitFor({ state: 'detached' });
    await clearRequests();
    await file.app.page.getByTestId('due-badge').click();
    await file.app.page.getByRole('button', { name: 'Clear' }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${card.id}`)).json).toEqual({ due_date: null });
  });
});

describe('moves, done, archive and delete', () => {
  it('moves a card, marks one done and archives one; the board reloads or drops it', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const plumber = await cardByTitle(PERSO, 'Appeler le plombier');
    const garage = await cardByTitle(PERSO, 'Réorganiser le garage');
    await openCardTile(page, 'Appeler le plombier');
    await page.getByTestId('card-move').click();
    const rows = await page.getByTestId('move-sheet').locator('[role="button"]').allInnerTexts();
    // Neither the card's own column nor the archive is offered.
    expect(rows.map((r) => r.trim())).toEqual(['SOMEDAY', 'NEXT', 'URGENT', 'WAITING', 'DONE', 'Lectures']);
    await clearRequests();
    await page.getByTestId('move-sheet').getByText('SOMEDAY', { exact: true }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${plumber.id}`)).json).toEqual({ column_id: file.w.column(PERSO, 'gtd_someday').id });
    await waitForRequest('GET', `/api/projects/${file.w.project(PERSO).id}`);
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });

    await openCardTile(page, 'Réorganiser le garage');
    await clearRequests();
    await page.getByRole('button', { name: 'Mark done', exact: true }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${garage.id}`)).json).toEqual({ column_id: file.w.column(PERSO, 'gtd_done').id });
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });

    await goToTab(page, file.w.column(PERSO, 'gtd_someday').id);
    await openCardTile(page, 'Appeler le plombier');
    const asked = answerDialogs(page, true);
    await clearRequests();
    await page.getByRole('button', { name: 'Archive', exact: true }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${plumber.id}`)).json).toEqual({ column_id: file.w.column(PERSO, 'gtd_trash').id });
    expect(asked).toEqual(['Archive\n\nArchive this card?']);
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    expect(await page.getByRole('button', { name: 'Appeler le plombier', exact: true }).count()).toBe(0);
  });

  it('asks the delete-forever question before archiving deletes in a project without an archive', async () => {
    const pid = file.w.project(PERSO).id;
    const detail = await asAlice(file.w, 'GET', `/api/projects/${pid}`);
    detail.columns = detail.columns.filter((c: any) => c.type !== 'gtd_trash');
    await control.addFault(base, { method: 'GET', path: `/api/projects/${pid}`, status: 200, body: JSON.stringify(detail), times: -1 });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(file.app.page, 'Appeler le plombier');
    const asked = answerDialogs(file.app.page, false);
    await clearRequests();
    await file.app.page.getByRole('button', { name: 'Archive', exact: true }).click();
    await expect.poll(() => asked.length).toBe(1);
    expect(asked[0]).toBe('⚠️ Permanent deletion\n\nThis action is irreversible. The card will be permanently deleted.');
    // The declined press has ended once the button is usable again.
    await file.app.page.getByRole('button', { name: 'Archive', exact: true, disabled: false }).waitFor();
    expect((await writes()).map((r) => r.method + ' ' + r.pathname)).toEqual([]);
    file.app.page.removeAllListeners('dialog');
    answerDialogs(file.app.page, true);
    await file.app.page.getByRole('button', { name: 'Archive', exact: true }).click();
    await waitForRequest('DELETE', `/api/cards/${card.id}`);
    // Nothing the declined press might have sent late came before the delete either.
    expect((await writes()).map((r) => r.method + ' ' + r.pathname)).toEqual([`DELETE /api/cards/${card.id}`]);
  });
});

describe('sections', () => {
  it('removes, adds and creates labels, reporting them to the tile', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const card = await cardByTitle(PERSO, 'Réorganiser le garage');
    const labels = await asAlice(file.w, 'GET', `/api/projects/${file.w.project(PERSO).id}/labels`);
    const id = (n: string) => labels.find((l: any) => l.name === n).id;
    await openCardTile(page, 'Réorganiser le garage');
    await page.getByRole('button', { name: 'Idée, remove label' }).click();
    await waitForRequest('DELETE', `/api/cards/${card.id}/labels/${id('Idée')}`);
    await page.getByRole('button', { name: 'Add a label' }).click();
    await page.getByTestId('labels-sheet').getByRole('checkbox', { name: 'Travail' }).click();
    expect((await waitForRequest('POST', `/api/cards/${card.id}/labels`)).json).toEqual({ labelId: id('Travail') });
    await clearRequests();
    await page.getByText('+ New label').click();
    await page.getByPlaceholder('Label name...').fill('   ');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.waitForTimeout(300);
    expect(await writes()).toEqual([]);
    await page.getByPlaceholder('Label name...').fill(' Jardin ');
    await page.getByRole('button', { name: '#22c55e' }).click();
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    const created = await waitForRequest('POST', `/api/projects/${file.w.project(PERSO).id}/labels`);
    expect(created.json).toEqual({ name: 'Jardin', color: '#22c55e' });
    await waitForRequest('POST', `/api/cards/${card.id}/labels`);
    // On the card behind the open labels sheet (out of the accessibility tree meanwhile), then reachable once it closes.
    await page.getByTestId('card-labels').locator('[aria-label="Jardin, remove label"]').waitFor();
    await page.getByTestId('labels-sheet-backdrop').click();
    await page.getByRole('button', { name: 'Jardin, remove label' }).waitFor();
    await page.getByTestId('card-close').click();
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    const chips = await page.getByTestId('tile-' + card.id).innerText();
    expect(chips).toContain('Jardin');
    expect(chips).toContain('Travail');
    expect(chips).not.toContain('Idée');
  });

  it('adds and removes members', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(PERSO, 'Réorganiser le garage');
    await openCardTile(file.app.page, 'Réorganiser le garage');
    await file.app.page.getByText('No members').waitFor();
    await file.app.page.getByRole('button', { name: 'Add a member' }).click();
    await file.app.page.getByTestId('members-sheet').getByRole('checkbox', { name: 'Alice Martin' }).click();
    const aliceId = file.w.state.users.find((u) => u.email === 'alice@orvel.example')!.id;
    expect((await waitForRequest('POST', `/api/cards/${card.id}/members`)).json).toEqual({ userId: aliceId });
    await file.app.page.getByTestId('members-sheet-backdrop').click();
    await file.app.page.getByRole('button', { name: 'Remove Alice Martin' }).click();
    await waitForRequest('DELETE', `/api/cards/${card.id}/members/${aliceId}`);
    await file.app.page.getByText('No members').waitFor();
  });

  it('ticks, adds, deletes items and creates a checklist, with counts on the tile', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await goToTab(page, file.w.column(PERSO, 'gtd_next').id);
    const card = await cardByTitle(PERSO, "Préparer la réunion d'équipe");
    const detail = await asAlice(file.w, 'GET', `/api/cards/${card.id}`);
    const [cl] = detail.checklists;
    await openCardTile(page, "Préparer la réunion d'équipe");
    const box = page.getByTestId('checklist-' + cl.id);
    expect(await box.getByTestId('checklist-progress').innerText()).toBe('1/3');
    await box.getByRole('checkbox', { name: 'Envoyer les invitations' }).click();
    expect((await waitForRequest('PATCH', `/api/items/${cl.items[1].id}`)).json).toEqual({ is_done: 1 });
    await expect.poll(() => box.getByTestId('checklist-progress').innerText()).toBe('2/3');
    await box.getByText('+ Item').click();
    const field = page.getByPlaceholder('New item...');
    await field.fill('Imprimer');
    await field.press('Enter');
    expect((await waitForRequest('POST', `/api/checklists/${cl.id}/items`)).json).toEqual({ text: 'Imprimer' });
    await expect.poll(() => box.getByTestId('checklist-progress').innerText()).toBe('2/4');
    // The row stays open, empty and focused, for the next item.
    await page.waitForTimeout(300);
    expect(await field.inputValue()).toBe('');
    expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
    answerDialogs(page, true);
    await box.getByRole('button', { name: 'Delete Réserver la salle' }).click();
    await waitForRequest('DELETE', `/api/items/${cl.items[0].id}`);
    await expect.poll(() => box.getByTestId('checklist-progress').innerText()).toBe('1/3');
    await clearRequests();
    await page.getByText('+ Checklist').click();
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    expect((await waitForRequest('POST', `/api/cards/${card.id}/checklists`)).json).toEqual({ title: 'Checklist' });
    await page.getByText('CHECKLIST', { exact: true }).waitFor();
    await page.getByTestId('card-close').click();
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    expect(await page.getByTestId('tile-' + card.id).innerText()).toContain('1/3');
  });

  it('shows the running stopwatch in the sheet format and stops and starts it', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await goToTab(page, file.w.column(PERSO, 'gtd_next').id);
    const card = await cardByTitle(PERSO, "Préparer la réunion d'équipe");
    // The tile counts h:mm:ss from 1 h plus 25 min.
    expect(await page.getByTestId('tile-' + card.id).getByTestId('stopwatch-badge').innerText()).toMatch(/1:25:\d\d/);
    await openCardTile(page, "Préparer la réunion d'équipe");
    expect(await page.getByTestId('sheet-stopwatch-time').innerText()).toBe('1h25m');
    await page.getByRole('button', { name: /, stop stopwatch$/ }).click();
    await waitForRequest('POST', `/api/cards/${card.id}/stopwatch/stop`);
    await page.getByRole('button', { name: /, start stopwatch$/ }).waitFor();
    expect(await page.getByTestId('sheet-stopwatch-time').innerText()).toBe('1h25m');
    await page.getByRole('button', { name: /, start stopwatch$/ }).click();
    await waitForRequest('POST', `/api/cards/${card.id}/stopwatch/start`);
    await page.getByRole('button', { name: /, stop stopwatch$/ }).waitFor();
  });
});

describe('drawn as written, in the palette', () => {
  it('a description without a link, in a box that is a button, is drawn from the start of each line', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    await openCardTile(file.app.page, "Préparer la réunion d'équipe");
    const lines = await file.app.page.getByTestId('markdown').evaluate((md) => {
      return {
        inButton: !!md.closest('button'),
        lines: Array.from(md.querySelectorAll('h2, p, li')).map((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          // How far the drawn text starts from the start of its own box.
          const indent = range.getBoundingClientRect().left - el.getBoundingClientRect().left;
          return { tag: el.tagName, align: getComputedStyle(el).textAlign, indent: Math.round(indent) };
        }),
      };
    });
    expect(lines).toEqual({
      inButton: true,
      lines: ['H2', 'P', 'LI', 'LI'].map((tag) => ({ tag, align: 'start', indent: 0 })),
    });
  });

  it.each([
    { scheme: 'dark', title: 'Appeler le plombier', glyph: '▶\uFE0E' },
    { scheme: 'dark', title: "Préparer la réunion d'équipe", glyph: '■' },
    { scheme: 'light', title: 'Appeler le plombier', glyph: '▶\uFE0E' },
    { scheme: 'light', title: "Préparer la réunion d'équipe", glyph: '■' },
  ] as const)("the stopwatch's $glyph in the $scheme theme: the time's colour, at 3:1 at least on its pill", async ({ scheme, title, glyph }) => {
    file.app = await openApp(file.b.browser, {
      signedIn: file.w.session,
      path: '/tasks',
      shell: true,
      colorScheme: scheme,
      storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) },
    });
    await file.app.page.waitForSelector('[data-testid="board-pages"]');
    await openCardTile(file.app.page, title);
    const drawn = await file.app.page.getByTestId('sheet-stopwatch').evaluate((pill) => {
      const hex = (css: string) => '#' + (css.match(/\d+/g) ?? []).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, '0')).join('');
      const glyphEl = pill.querySelector('[data-testid="sheet-stopwatch-glyph"]')!;
      const time = pill.querySelector('[data-testid="sheet-stopwatch-time"]')!;
      return { glyph: glyphEl.textContent, colour: hex(getComputedStyle(glyphEl).color), time: hex(getComputedStyle(time).color), pill: hex(getComputedStyle(pill).backgroundColor) };
    });
    expect(drawn.glyph).toBe(glyph);
    expect(drawn.colour).toBe(drawn.time);
    expect(contrastRatio(drawn.colour, drawn.pill)).toBeGreaterThanOrEqual(3);
  });
});

describe('read-only project', () => {
  it('shows only Close and Share with the banner, and sends no write request', async () => {
    file.app = await openBoard(file.b.browser, file.w, FETE);
    const page = file.app.page;
    await openCardTile(page, 'Louer les tables');
    await clearRequests();
    const header = await page.getByTestId('card-detail').locator('[role="button"]').evaluateAll((els) =>
      els.filter((e) => e.getBoundingClientRect().top < 60).map((e) => e.getAttribute('aria-label') ?? (e as HTMLElement).innerText.trim()),
    );
    expect(header).toEqual(['Close', 'Share']);
    await page.getByTestId('card-detail').getByTestId('read-only-banner').waitFor();
    await page.getByTestId('card-title').click();
    await page.getByTestId('due-badge').click({ force: true });
    await page.getByTestId('description-box').click({ force: true });
    expect(await page.getByTestId('title-field').count()).toBe(0);
    expect(await page.getByTestId('calendar-picker').count()).toBe(0);
    expect(await page.getByTestId('description-field').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Add a label' }).count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Add a member' }).count()).toBe(0);
    await page.getByRole('button', { name: 'Share' }).click();
    await page.getByText('Card link copied').waitFor();
    expect(await writes()).toEqual([]);
  });
});

describe('writes whose outcome is unknown', () => {
  const since = async (seq: number, method: string, path: string) =>
    (await requests({ method, path })).filter((r) => r.seq > seq);

  it('reloads the card after a save whose answer said nothing, shows it made, and is busy meanwhile', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(page, 'Appeler le plombier');
    await clearRequests();
    // The server applies the save, and 3 s later a proxy's page comes back instead of its answer; the reload
    // comes after it.
    await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, after: true, html: true, delayMs: 3000 });
    await control.addFault(base, { method: 'GET', path: `/api/cards/${card.id}`, delayMs: 2000 });
    await page.getByTestId('card-title').click();
    await page.getByTestId('title-field').fill('Plombier rappelé');
    const save = page.getByRole('button', { name: 'Save', exact: true });
    await save.click();
    await expect.poll(() => save.getAttribute('aria-busy')).toBe('true');
    // A second press while the write waits sends nothing more.
    await save.click({ force: true });
    // A 2xx whose body is not JSON is one request: the sheet reads the card back instead of sending it again.
    const patch = await waitForRequest('PATCH', `/api/cards/${card.id}`);
    const reload = await waitForRequest('GET', `/api/cards/${card.id}`, 12000);
    expect(reload.seq).toBeGreaterThan(patch.seq);
    await page.getByTestId('card-title').waitFor({ timeout: 15000 });
    expect(await page.getByTestId('card-title').innerText()).toBe('Plombier rappelé');
    expect(await requests({ method: 'PATCH', path: `/api/cards/${card.id}` })).toHaveLength(1);
    expect((await cardByTitle(PERSO, 'Plombier rappelé')).id).toBe(card.id);
    // The tile is told too.
    await page.getByTestId('card-close').click();
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    await page.getByRole('button', { name: 'Plombier rappelé', exact: true }).waitFor();
  });

  it('keeps the typed checklist title when the reload shows nothing made, and clears it when it shows the checklist', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await openCardTile(page, 'Appeler le plombier');
    // Not made: the answer comes after the limit, and as a failure.
    await control.addFault(base, { method: 'POST', path: `/api/cards/${card.id}/checklists`, delayMs: 6000, status: 500 });
    const mark = (await requests()).at(-1)?.seq ?? 0;
    await page.getByText('+ Checklist').click();
    const field = page.getByPlaceholder('Checklist title...');
    await field.fill('Outils');
    await field.press('Enter');
    await expect.poll(async () => (await since(mark, 'GET', `/api/cards/${card.id}`)).length, { timeout: 15000 }).toBe(1);
    await page.waitForTimeout(500);
    expect(await field.inputValue()).toBe('Outils');
    expect(await page.getByText('OUTILS', { exact: true }).count()).toBe(0);
    // Made: the server applies it after the limit; the reload shows it, the form closes.
    await control.addFault(base, { method: 'POST', path: `/api/cards/${card.id}/checklists`, delayMs: 6000 });
    await control.addFault(base, { method: 'GET', path: `/api/cards/${card.id}`, delayMs: 2000 });
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByText('OUTILS', { exact: true }).waitFor({ timeout: 15000 });
    expect(await page.getByPlaceholder('Checklist title...').count()).toBe(0);
    const created = (await asAlice(file.w, 'GET', `/api/cards/${card.id}`)).checklists.filter((c: any) => c.title === 'Outils');
    expect(created).toHaveLength(1);
  });
});

describe('keyboard and mouse', () => {
  it('submits single-line forms with Enter and cancels with Escape, topmost first', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await goToTab(page, file.w.column(PERSO, 'gtd_next').id);
    const card = await cardByTitle(PERSO, "Préparer la réunion d'équipe");
    const detail = await asAlice(file.w, 'GET', `/api/cards/${card.id}`);
    const [cl] = detail.checklists;
    await openCardTile(page, "Préparer la réunion d'équipe");
    await clearRequests();
    // Escape cancels the title editor without a save, once the user agrees to drop what was typed, and leaves
    // the sheet open.
    const asked = answerDialogs(page, true);
    await page.getByTestId('card-title').click();
    await page.getByTestId('title-field').fill('Jamais');
    await page.keyboard.press('Escape');
    await page.getByTestId('title-field').waitFor({ state: 'detached' });
    expect(asked).toEqual(['Close without saving?\n\nText you have not saved will be lost.']);
    expect(await page.getByTestId('card-detail').count()).toBe(1);
    // Enter saves an edited item.
    await page.getByTestId('checklist-' + cl.id).getByText('Envoyer les invitations').click();
    const item = page.getByTestId('item-edit-field');
    await item.fill('Envoyer les invitations lundi');
    await item.press('Enter');
    expect((await waitForRequest('PATCH', `/api/items/${cl.items[1].id}`)).json).toEqual({ text: 'Envoyer les invitations lundi' });
    await item.waitFor({ state: 'detached' });
    // Enter creates a label; Escape then closes the labels sheet, and a second Escape the card sheet.
    await page.getByRole('button', { name: 'Add a label' }).click();
    await page.getByText('+ New label').click();
    await page.getByPlaceholder('Label name...').fill('Clavier');
    await page.getByPlaceholder('Label name...').press('Enter');
    expect((await waitForRequest('POST', `/api/projects/${file.w.project(PERSO).id}/labels`)).json).toEqual({ name: 'Clavier', color: '#6366f1' });
    await page.getByTestId('card-labels').locator('[aria-label="Clavier, remove label"]').waitFor();
    await page.keyboard.press('Escape');
    await page.getByTestId('labels-sheet').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Clavier, remove label' }).waitFor();
    expect(await page.getByTestId('card-detail').count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid="card-detail"]', { state: 'detached' });
    expect((await writes()).map((r) => r.method + ' ' + r.pathname).filter((x) => x.startsWith('PATCH /api/cards/'))).toEqual([]);
  });

  it('keeps Tab among the sheet controls, shows a ring for keyboard focus only, and names icon buttons in tooltips', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    await openCardTile(page, 'Appeler le plombier');
    const inSheet = () => page.evaluate(() => !!document.activeElement?.closest('[data-testid="card-detail"]'));
    const seen = new Set<string>();
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('Tab');
      expect(await inSheet()).toBe(true);
      seen.add(await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? (document.activeElement as HTMLElement)?.innerText ?? ''));
    }
    // The cycle goes through the whole sheet, from Close to the members' button.
    expect([...seen]).toEqual(expect.arrayContaining(['Close', 'Share', 'Archive', 'Add a member']));
    await page.keyboard.press('Shift+Tab');
    expect(await inSheet()).toBe(true);
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement as Element).outlineStyle);
    expect(ring).toBe('solid');
    // A mouse press shows no ring.
    await page.getByTestId('card-detail').getByRole('button', { name: 'Share', exact: true }).click();
    expect(await page.evaluate(() => getComputedStyle(document.activeElement as Element).outlineStyle)).toBe('none');
    const sheet = page.getByTestId('card-detail');
    expect(await sheet.getByRole('button', { name: 'Share', exact: true }).getAttribute('data-tooltip')).toBe('Share');
    expect(await sheet.getByRole('button', { name: 'Archive', exact: true }).getAttribute('data-tooltip')).toBe('Archive');
    expect(await sheet.getByRole('button', { name: 'Share', exact: true }).evaluate((e) => getComputedStyle(e).cursor)).toBe('pointer');
  });
});

describe('mail links', () => {
  it('open with only the address, subject, body, cc and bcc', async () => {
    const card = await cardByTitle(PERSO, 'Appeler le plombier');
    await asAlice(file.w, 'PATCH', `/api/cards/${card.id}`, {
      description: '[écrire](mailto:p@example.org?subject=Devis&attach=/etc/passwd&body=Bonjour&Attachment=~/.ssh/id_rsa&cc=q@example.org)',
    });
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    await openCardTile(file.app.page, 'Appeler le plombier');
    await file.app.page.getByRole('link', { name: 'écrire' }).click();
    await expect.poll(() => file.app!.openedUrls()).toEqual(['mailto:p@example.org?subject=Devis&body=Bonjour&cc=q@example.org']);
  });
});

describe('text not yet saved', () => {
  // What the shell's close request reads: a page holding typed text refuses to unload.
  const refusesUnload = (page: Page) =>
    page.evaluate(() => {
      const e = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });

  it('holds the page while a comment, its edit or quick add holds typed text, and lets it go once sent', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page = file.app.page;
    expect(await refusesUnload(page)).toBe(false);
    await page.getByTestId('add-task').click();
    await page.getByTestId('quick-add').locator('input').fill('Acheter du pain');
    expect(await refusesUnload(page)).toBe(true);
    await page.getByTestId('quick-add').locator('input').press('Enter');
    await page.getByText('Acheter du pain').waitFor();
    expect(await refusesUnload(page)).toBe(false);

    await openCardTile(page, 'Acheter du pain');
    await page.getByTestId('comment-draft').fill('Du complet');
    expect(await refusesUnload(page)).toBe(true);
    await page.getByTestId('comment-draft').fill('   ');
    expect(await refusesUnload(page)).toBe(false);
    await page.getByTestId('comment-draft').fill('Du complet');
    await page.getByTestId('comment-send').click();
    await page.getByTestId('card-comments').getByText('Du complet').waitFor();
    await expect.poll(() => refusesUnload(page)).toBe(false);
    // Editing it: unchanged text holds nothing, a change does.
    await page.getByRole('button', { name: 'Edit comment' }).click();
    expect(await refusesUnload(page)).toBe(false);
    await page.getByTestId('comment-edit-field').fill('Du pain complet');
    expect(await refusesUnload(page)).toBe(true);
    await page.getByTestId('comment-save').click();
    await page.getByTestId('card-comments').getByText('Du pain complet').waitFor();
    await expect.poll(() => refusesUnload(page)).toBe(false);
  });
});
