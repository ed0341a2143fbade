// The card sheet's writes on a bad network (shared by the writes-sheet-*.e2e.ts files, which each run a part
// of it side by side; its hooks belong to the file that imports it), against the stand-in's faults: one action makes one record, a write
// the server applied is never reported as failed, a write not shown keeps what was typed and says so, and a
// late arrival shows without a reload. Then the sheet's own faults: a clipboard that refuses, double presses,
// a detail that fails to load, and Escape over typed text.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, clearRequests, openBoard, openCardTile, waitForRequest, writes } from './board-helpers';
import { MAYBE_NOT_SAVED, NETWORK_ERROR, until } from './write-reports';

const file = boardFile();
const SHOTS = process.env.WRITES_SHOTS_DIR;

const PERSO = 'Personnel';
const MEETING = "Préparer la réunion d'équipe";

// Every toast the page shows, in order (a toast replaces the one before, so the last alone says too little).
const WATCH_TOASTS = `
(function () {
  window.__toasts = [];
  var last = null;
  new MutationObserver(function () {
    var el = document.querySelector('[data-testid="toast-banner"]');
    var text = el ? el.innerText.trim() : null;
    if (text && text !== last) window.__toasts.push(text);
    last = text;
  }).observe(document, { subtree: true, childList: true, characterData: true });
})();`;

interface Seen {
  toasts: () => Promise<string[]>;
  dialogs: string[];
  reset: () => Promise<void>;
}

async function openSheet(title: string, opts: { accept?: boolean; init?: string } = {}): Promise<{ page: Page; seen: Seen; card: any }> {
  // The script goes in before the first load: a second start would read the feed again and show its new note.
  file.app = await openBoard(file.b.browser, file.w, PERSO, { initScript: WATCH_TOASTS + (opts.init ?? '') });
  const page = file.app.page;
  const dialogs: string[] = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    void (opts.accept === false ? d.dismiss() : d.accept());
  });
  const card = await cardByTitle(title);
  await openCardTile(page, title);
  const seen: Seen = {
    toasts: () => page.evaluate(() => (window as any).__toasts as string[]),
    dialogs,
    reset: async () => {
      dialogs.length = 0;
      await page.evaluate(() => ((window as any).__toasts.length = 0));
    },
  };
  return { page, seen, card };
}

async function cardByTitle(title: string): Promise<any> {
  for (const c of file.w.project(PERSO).columns) {
    const hit = (await asAlice(file.w, 'GET', `/api/columns/${c.id}/cards`)).find((k: any) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

const detailOf = (id: string) => asAlice(file.w, 'GET', `/api/cards/${id}`);
const itemsOf = async (id: string) => ((await detailOf(id)).checklists ?? []).flatMap((c: any) => c.items);
// A field that closes between the count and the read counts as gone, as it is a moment later.
const valueOf = async (field: ReturnType<Page['getByTestId']>) =>
  (await field.count()) ? field.inputValue({ timeout: 1000 }).catch(() => null) : null;
const fieldValue = (page: Page, testId: string) => valueOf(page.getByTestId(testId));
const byPlaceholder = (page: Page, text: string) => valueOf(page.getByPlaceholder(text, { exact: true }));

// ---------------------------------------------------------------------------------------------------------------
// Faults on the write itself. `applied`: the server acts; `late`: it acts after the page has given up.

interface FaultCase {
  name: string;
  fault: Omit<control.FaultSpec, 'path' | 'method'>;
  outcome: 'applied' | 'notApplied' | 'late';
}

/**
 * What the page sees of a fault: a method the server may receive twice is sent again after a failure, so a
 * late arrival or a single bad answer ends in a success; a fault on every attempt leaves its outcome unknown.
 */
function seenOutcome(f: FaultCase, method: string): FaultCase['outcome'] {
  return f.outcome === 'late' && method !== 'POST' ? 'applied' : f.outcome;
}
const armed = (f: FaultCase) => ({ ...f.fault, times: f.outcome === 'notApplied' ? -1 : 1 });

const FAULTS: FaultCase[] = [
  { name: '502 after acting', fault: { after: true, status: 502 }, outcome: 'applied' },
  { name: 'dropped after acting', fault: { after: true, drop: 'close' }, outcome: 'applied' },
  { name: 'HTML page after acting', fault: { after: true, html: true }, outcome: 'applied' },
  { name: 'HTML page, nothing done', fault: { html: true }, outcome: 'notApplied' },
  { name: 'held in transit, acted late', fault: { delayMs: 7000 }, outcome: 'late' },
];

interface TextRoad {
  name: string;
  method: string;
  path: (card: any) => string;
  /** Opens what the road types into (once per fault). */
  open: (page: Page, card: any) => Promise<void>;
  type: (page: Page, text: string) => Promise<void>;
  press: (page: Page) => Promise<void>;
  /** The text still held by the road's field (null when the field is gone). */
  kept: (page: Page) => Promise<string | null>;
  /** The field after a write that showed: emptied ('') or closed (null). */
  after: '' | null;
  /** Server records holding `text`. */
  records: (card: any, text: string) => Promise<number>;
}

const TEXT_ROADS: TextRoad[] = [
  {
    name: 'new comment',
    method: 'POST',
    path: (c) => `/api/cards/${c.id}/comments`,
    open: async () => {},
    type: (p, text) => p.getByTestId('comment-draft').fill(text),
    press: (p) => p.getByTestId('comment-send').click(),
    kept: (p) => fieldValue(p, 'comment-draft'),
    after: '',
    records: async (c, text) => (await asAlice(file.w, 'GET', `/api/cards/${c.id}/comments`)).filter((x: any) => x.content === text).length,
  },
  {
    name: 'edited comment',
    method: 'PATCH',
    path: () => '/api/comments/*',
    open: async (p) => {
      if ((await p.getByTestId('comment-edit-field').count()) === 0) await p.getByRole('button', { name: 'Edit comment' }).first().click();
    },
    type: (p, text) => p.getByTestId('comment-edit-field').fill(text),
    press: (p) => p.getByTestId('comment-save').click(),
    kept: (p) => fieldValue(p, 'comment-edit-field'),
    after: null,
    records: async (c, text) => (await asAlice(file.w, 'GET', `/api/cards/${c.id}/comments`)).filter((x: any) => x.content === text).length,
  },
  {
    name: 'new checklist',
    method: 'POST',
    path: (c) => `/api/cards/${c.id}/checklists`,
    open: async (p) => {
      if ((await p.getByPlaceholder('Checklist title...').count()) === 0) await p.getByRole('button', { name: '+ Checklist', exact: true }).click();
    },
    type: (p, text) => p.getByPlaceholder('Checklist title...').fill(text),
    press: (p) => p.getByRole('button', { name: 'Create', exact: true }).click(),
    kept: (p) => byPlaceholder(p, 'Checklist title...'),
    after: null,
    records: async (c, text) => ((await detailOf(c.id)).checklists ?? []).filter((x: any) => x.title === text).length,
  },
  {
    name: 'new item',
    method: 'POST',
    path: () => '/api/checklists/*/items',
    open: async (p) => {
      if ((await p.getByPlaceholder('New item...').count()) === 0) await p.getByRole('button', { name: '+ Item', exact: true }).first().click();
    },
    type: (p, text) => p.getByPlaceholder('New item...').fill(text),
    press: (p) => p.getByRole('button', { name: 'OK', exact: true }).click(),
    kept: (p) => byPlaceholder(p, 'New item...'),
    after: '',
    records: async (c, text) => (await itemsOf(c.id)).filter((x: any) => x.text === text).length,
  },
  {
    name: 'renamed item',
    method: 'PATCH',
    path: () => '/api/items/*',
    open: async (p) => {
      if ((await p.getByTestId('item-edit-field').count()) === 0) await p.getByTestId('card-checklists').getByText(/Envoyer les invitations|renamed item/).first().click();
    },
    type: (p, text) => p.getByTestId('item-edit-field').fill(text),
    press: (p) => p.getByTestId('card-checklists').getByRole('button', { name: 'Save', exact: true }).click(),
    kept: (p) => fieldValue(p, 'item-edit-field'),
    after: null,
    records: async (c, text) => (await itemsOf(c.id)).filter((x: any) => x.text === text).length,
  },
  {
    name: 'new label',
    method: 'POST',
    path: () => '/api/projects/*/labels',
    open: async (p) => {
      if ((await p.getByTestId('labels-sheet').count()) === 0) await p.getByRole('button', { name: 'Add a label', exact: true }).click();
      if ((await p.getByPlaceholder('Label name...').count()) === 0) await p.getByText('+ New label', { exact: true }).click();
    },
    type: (p, text) => p.getByPlaceholder('Label name...').fill(text),
    press: (p) => p.getByTestId('labels-sheet').getByRole('button', { name: 'Create', exact: true }).click(),
    kept: (p) => byPlaceholder(p, 'Label name...'),
    after: null,
    records: async (_c, text) => (await asAlice(file.w, 'GET', `/api/projects/${file.w.project(PERSO).id}/labels`)).filter((x: any) => x.name === text).length,
  },
  {
    name: 'title',
    method: 'PATCH',
    path: (c) => `/api/cards/${c.id}`,
    open: async (p) => {
      if ((await p.getByTestId('title-field').count()) === 0) await p.getByTestId('card-title').click();
    },
    type: (p, text) => p.getByTestId('title-field').fill(text),
    press: (p) => p.getByRole('button', { name: 'Save', exact: true }).click(),
    kept: (p) => fieldValue(p, 'title-field'),
    after: null,
    records: async (c, text) => ((await detailOf(c.id)).title === text ? 1 : 0),
  },
  {
    name: 'description',
    method: 'PATCH',
    path: (c) => `/api/cards/${c.id}`,
    open: async (p) => {
      if ((await p.getByTestId('description-field').count()) === 0) await p.getByTestId('description-box').click();
    },
    type: (p, text) => p.getByTestId('description-field').fill(text),
    press: (p) => p.getByRole('button', { name: 'Save', exact: true }).click(),
    kept: (p) => fieldValue(p, 'description-field'),
    after: null,
    records: async (c, text) => ((await detailOf(c.id)).description === text ? 1 : 0),
  },
];

export const textRoads = (from: number, to: number) =>
  describe('text roads x faults: one record, the truth on screen, the typed text kept until it shows', () => {
  it.each(TEXT_ROADS.slice(from, to).map((r) => [r.name, r] as const))('%s', async (_name, road) => {
    const { page, seen, card } = await openSheet(MEETING);
    for (const f of FAULTS) {
      const text = `${road.name} ${f.name}`;
      const label = `${road.name} / ${f.name}`;
      await seen.reset();
      await road.open(page, card);
      await road.type(page, text);
      await control.addFault(base, { method: road.method, path: road.path(card), ...armed(f) });
      await road.press(page);
      const outcome = seenOutcome(f, road.method);
      if (outcome === 'applied') {
        await until(`${label}: shown`, async () => (await road.kept(page)) === road.after);
        expect(await road.records(card, text), label).toBe(1);
      } else {
        await until(`${label}: told`, async () => (await seen.toasts()).includes(MAYBE_NOT_SAVED));
        expect(await road.kept(page), label).toBe(text);
        if (outcome === 'notApplied') {
          expect(await road.records(card, text), label).toBe(0);
          await control.clearFaults(base);
          // Pressed again: it reads back first, finds nothing, and sends once.
          await road.press(page);
          await until(`${label}: sent again`, async () => (await road.kept(page)) === road.after);
        } else {
          // The late read finds what the server made late: the text goes, without a reload or a second press.
          await until(`${label}: late arrival`, async () => (await road.kept(page)) === road.after, 25000);
        }
        expect(await road.records(card, text), label).toBe(1);
      }
      await control.clearFaults(base);
      const toasts = await seen.toasts();
      // An applied write is never announced as failed; no engine message either.
      if (outcome === 'applied') expect(toasts, label).toEqual([]);
      expect(toasts.filter((t) => t !== MAYBE_NOT_SAVED), label).toEqual([]);
      expect(toasts.some((t) => /Error|Abort|Syntax/.test(t)), label).toBe(false);
      expect(seen.dialogs, label).toEqual([]);
    }
  }, 240000);
});

// ---------------------------------------------------------------------------------------------------------------
// Roads without typed text: a toggle, a date, the stopwatch, a move. The sheet shows what the server holds.

interface StateRoad {
  name: string;
  card?: string;
  method: string;
  path: (card: any) => string;
  act: (page: Page) => Promise<void>;
  /** The server's state and the screen's, which must agree once the write settled. */
  server: (card: any) => Promise<string>;
  screen: (page: Page) => Promise<string>;
  /** The state before and after the write. */
  from: string;
  to: string;
  /** The sheet closes on success (a move). */
  closes?: boolean;
}

const sheetOpen = async (p: Page) => ((await p.getByTestId('card-detail').count()) > 0 ? 'open' : 'closed');

const STATE_ROADS: StateRoad[] = [
  {
    name: 'item tick',
    method: 'PATCH',
    path: () => '/api/items/*',
    act: (p) => p.getByRole('checkbox', { name: 'Envoyer les invitations' }).click(),
    server: async (c) => String((await itemsOf(c.id)).find((i: any) => i.text === 'Envoyer les invitations').is_done),
    screen: async (p) => ((await p.getByRole('checkbox', { name: 'Envoyer les invitations' }).getAttribute('aria-checked')) === 'true' ? '1' : '0'),
    from: '0',
    to: '1',
  },
  {
    name: 'label chip removed',
    method: 'DELETE',
    path: () => '/api/cards/*/labels/*',
    act: (p) => p.getByRole('button', { name: 'Travail, remove label' }).click(),
    server: async (c) => String((await detailOf(c.id)).labels.some((l: any) => l.name === 'Travail')),
    screen: async (p) => String((await p.getByRole('button', { name: 'Travail, remove label' }).count()) > 0),
    from: 'true',
    to: 'false',
  },
  {
    name: 'label added from the sheet',
    method: 'POST',
    path: () => '/api/cards/*/labels',
    act: async (p) => {
      if ((await p.getByTestId('labels-sheet').count()) === 0) await p.getByRole('button', { name: 'Add a label', exact: true }).click();
      await p.getByTestId('labels-sheet').getByRole('checkbox', { name: 'Maison' }).click();
    },
    server: async (c) => String((await detailOf(c.id)).labels.some((l: any) => l.name === 'Maison')),
    // Drawn on the card behind the open labels sheet (which keeps the card out of the accessibility tree).
    screen: async (p) => String((await p.getByTestId('card-labels').locator('[aria-label="Maison, remove label"]').count()) > 0),
    from: 'false',
    to: 'true',
  },
  {
    name: 'member removed',
    method: 'DELETE',
    path: () => '/api/cards/*/members/*',
    act: (p) => p.getByRole('button', { name: 'Remove Alice Martin' }).click(),
    server: async (c) => String((await detailOf(c.id)).members.length),
    screen: async (p) => String(await p.getByTestId('card-members').getByRole('button', { name: /^Remove / }).count()),
    from: '1',
    to: '0',
  },
  {
    name: 'stopwatch stop',
    method: 'POST',
    path: (c) => `/api/cards/${c.id}/stopwatch/stop`,
    act: (p) => p.getByTestId('sheet-stopwatch').click(),
    server: async (c) => String(!!(await detailOf(c.id)).stopwatch_started_at),
    screen: async (p) => String((await p.getByRole('button', { name: 'Stop stopwatch' }).count()) > 0),
    from: 'true',
    to: 'false',
  },
  {
    name: 'due date cleared',
    method: 'PATCH',
    path: (c) => `/api/cards/${c.id}`,
    act: async (p) => {
      await p.getByTestId('due-badge').click();
      await p.getByRole('button', { name: 'Clear', exact: true }).click();
    },
    server: async (c) => String((await detailOf(c.id)).due_date === null),
    screen: async (p) => String((await p.getByRole('button', { name: 'Due date', exact: true }).count()) > 0),
    from: 'false',
    to: 'true',
  },
  {
    name: 'move to another column',
    method: 'PATCH',
    path: (c) => `/api/cards/${c.id}`,
    act: async (p) => {
      await p.getByTestId('card-move').click();
      await p.getByTestId('move-sheet').getByRole('button', { name: 'WAITING', exact: true }).click();
    },
    server: async (c) => String((await detailOf(c.id)).column_id === file.w.column(PERSO, 'gtd_waiting').id),
    screen: sheetOpen,
    from: 'false',
    to: 'true',
    closes: true,
  },
];

export const stateRoads = (from: number, to: number) =>
  describe('state roads x faults: what the sheet shows is what the server holds', () => {
  const faults = FAULTS.filter((f) => f.outcome !== 'late');
  it.each(STATE_ROADS.slice(from, to).flatMap((r) => faults.map((f) => [`${r.name} / ${f.name}`, r, f] as const)))(
    '%s',
    async (label, road, f) => {
      const { page, seen, card } = await openSheet(road.card ?? MEETING);
      await clearRequests();
      expect(await road.server(card)).toBe(road.from);
      await control.addFault(base, { method: road.method, path: road.path(card), ...armed(f) });
      await road.act(page);
      if (seenOutcome(f, road.method) === 'applied') {
        await until(`${label}: shown`, async () => (road.closes ? (await sheetOpen(page)) === 'closed' : (await road.screen(page)) === road.to));
        expect(await road.server(card)).toBe(road.to);
        expect(await seen.toasts()).toEqual([]);
        expect(seen.dialogs).toEqual([]);
      } else {
        await until(`${label}: told`, async () => (await seen.toasts()).includes(MAYBE_NOT_SAVED));
        expect(await road.server(card)).toBe(road.from);
        if (!road.closes) expect(await road.screen(page)).toBe(road.from);
        else expect(await sheetOpen(page)).toBe('open');
        expect((await seen.toasts()).filter((t) => t !== MAYBE_NOT_SAVED)).toEqual([]);
      }
      // A POST is never sent twice by the page itself.
      if (road.method === 'POST') expect((await writes()).filter((r) => r.method === 'POST').length).toBe(1);
      expect((await seen.toasts()).some((t) => t === NETWORK_ERROR)).toBe(false);
    },
    60000,
  );
});

export const headerRoads = () =>
  describe('header: archive from the sheet', () => {
  it.each(FAULTS.filter((f) => f.outcome !== 'late').map((f) => [f.name, f] as const))('archive, %s', async (_n, f) => {
    const { page, seen, card } = await openSheet('Appeler le plombier');
    await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, ...armed(f) });
    await page.getByRole('button', { name: 'Archive', exact: true }).click();
    const trash = file.w.column(PERSO, 'gtd_trash').id;
    if (f.outcome === 'applied') {
      await until('closed', async () => (await sheetOpen(page)) === 'closed');
      expect((await detailOf(card.id)).column_id).toBe(trash);
      expect(await seen.toasts()).toEqual([]);
    } else {
      await until('told', async () => (await seen.toasts()).includes(MAYBE_NOT_SAVED));
      expect(await sheetOpen(page)).toBe('open');
      expect((await detailOf(card.id)).column_id).not.toBe(trash);
    }
    // The question, asked once.
    expect(seen.dialogs).toEqual(['Archive\n\nArchive this card?']);
  }, 60000);
});

// ---------------------------------------------------------------------------------------------------------------

export const shareRefused = () =>
  describe('share with a clipboard that refuses', () => {
  const REFUSE = `
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('denied')) }, configurable: true });
    document.execCommand = () => false;`;

  it('offers the link to copy by hand, and does not say it was copied', async () => {
    const { page, seen, card } = await openSheet(MEETING, { init: REFUSE });
    await page.getByRole('button', { name: 'Share', exact: true }).click();
    await until('the notice', async () => seen.dialogs.length > 0);
    const link = (await page.evaluate(() => (window as any).__ORVEL_PUBLIC_WEB__ ?? null)) as string | null;
    expect(seen.dialogs[0]).toMatch(/^Couldn't copy the link\n\nCopy it from here:\n\nhttps?:\/\/\S+\/card\//);
    expect(seen.dialogs[0].endsWith('/card/' + card.id)).toBe(true);
    void link;
    await page.waitForTimeout(500);
    expect(await seen.toasts()).toEqual([]);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/issue19-1-share-clipboard-refused.png` });
  });

  it('says the link was copied when it was', async () => {
    const { page, seen } = await openSheet(MEETING, {
      init: `Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.resolve() }, configurable: true });`,
    });
    await page.getByRole('button', { name: 'Share', exact: true }).click();
    await until('the toast', async () => (await seen.toasts()).includes('Card link copied'));
    expect(seen.dialogs).toEqual([]);
  });
});

export const onePress = () =>
  describe('one press, one action', () => {
  interface Double {
    name: string;
    card?: string;
    method: string;
    path: string;
    /** Gets the control ready, then returns it. */
    control: (page: Page) => Promise<ReturnType<Page['getByRole']>>;
    questions?: number;
  }
  const CONTROLS: Double[] = [
    { name: 'Send comment', method: 'POST', path: '/api/cards/*/comments', control: async (p) => (await p.getByTestId('comment-draft').fill('Une fois'), p.getByTestId('comment-send')) },
    {
      name: 'comment Save',
      method: 'PATCH',
      path: '/api/comments/*',
      control: async (p) => {
        await p.getByRole('button', { name: 'Edit comment' }).first().click();
        await p.getByTestId('comment-edit-field').fill('Modifié une fois');
        return p.getByTestId('comment-save');
      },
    },
    { name: 'comment delete', method: 'DELETE', path: '/api/comments/*', questions: 1, control: async (p) => p.getByRole('button', { name: 'Delete comment' }).first() },
    { name: 'checklist delete', method: 'DELETE', path: '/api/checklists/*', questions: 1, control: async (p) => p.getByRole('button', { name: "Delete checklist Ordre du jour" }) },
    { name: 'item delete', method: 'DELETE', path: '/api/items/*', questions: 1, control: async (p) => p.getByRole('button', { name: 'Delete Envoyer les invitations' }) },
    { name: 'checklist tick', method: 'PATCH', path: '/api/items/*', control: async (p) => p.getByRole('checkbox', { name: 'Envoyer les invitations' }) },
    { name: 'label chip', method: 'DELETE', path: '/api/cards/*/labels/*', control: async (p) => p.getByRole('button', { name: 'Travail, remove label' }) },
    { name: 'member chip', method: 'DELETE', path: '/api/cards/*/members/*', control: async (p) => p.getByRole('button', { name: 'Remove Alice Martin' }) },
    {
      name: 'labels sheet entry',
      method: 'POST',
      path: '/api/cards/*/labels',
      control: async (p) => {
        await p.getByRole('button', { name: 'Add a label', exact: true }).click();
        return p.getByTestId('labels-sheet').getByRole('checkbox', { name: 'Maison' });
      },
    },
    { name: 'stopwatch', method: 'POST', path: '/api/cards/*/stopwatch/*', control: async (p) => p.getByTestId('sheet-stopwatch') },
    { name: 'archive', method: 'PATCH', path: '/api/cards/*', questions: 1, control: async (p) => p.getByRole('button', { name: 'Archive', exact: true }) },
    { name: 'cover toggle', card: "Payer la facture d'électricité", method: 'PATCH', path: '/api/cards/*', control: async (p) => p.getByRole('button', { name: 'Set as cover' }).first() },
    { name: 'attachment delete', method: 'DELETE', path: '/api/attachments/*', questions: 1, control: async (p) => p.getByRole('button', { name: 'Delete ordre-du-jour.txt' }) },
  ];

  it.each(CONTROLS.map((c) => [c.name, c] as const))('a double press on %s writes once', async (_n, c) => {
    const { page, seen } = await openSheet(c.card ?? MEETING);
    const target = await c.control(page);
    await clearRequests();
    // A slow answer keeps the first press running while the second arrives.
    await control.addFault(base, { method: c.method, path: c.path, delayMs: 1500, times: -1 });
    await target.dblclick();
    await page.waitForTimeout(2500);
    await control.clearFaults(base);
    const sent = (await writes()).filter((r) => r.method === c.method);
    expect(sent.map((r) => r.method + ' ' + r.pathname)).toHaveLength(1);
    expect(seen.dialogs).toHaveLength(c.questions ?? 0);
  }, 60000);
});

export const failedLoad = () =>
  describe('a card whose detail does not load', () => {
  it('starts the description editor from the description the tile knows, and sends only what was seen', async () => {
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const card = await cardByTitle(MEETING);
    await control.addFault(base, { method: 'GET', path: `/api/cards/${card.id}`, status: 500, times: -1 });
    await openCardTile(file.app.page, MEETING);
    // The load gives up after its attempts; the sheet shows the tile's description, not an empty one.
    await file.app.page.waitForFunction(() => !document.querySelector('[data-testid="card-detail"] [role="progressbar"]'), null, { timeout: 20000 });
    await file.app.page.locator('[data-testid="description-box"] [data-testid="markdown"]').waitFor({ timeout: 20000 });
    expect(await file.app.page.getByText('Tap to add a description...').count()).toBe(0);
    if (SHOTS) await file.app.page.screenshot({ path: `${SHOTS}/issue19-4-failed-load-description-kept.png` });
    await file.app.page.getByTestId('description-box').click();
    expect(await file.app.page.getByTestId('description-field').inputValue()).toBe(card.description);
    await file.app.page.getByTestId('description-field').press('Control+End');
    await file.app.page.keyboard.type('\n- ajout');
    await control.clearFaults(base);
    await clearRequests();
    await file.app.page.getByRole('button', { name: 'Save', exact: true }).click();
    await until('saved', async () => (await file.app!.page.getByTestId('description-field').count()) === 0);
    expect((await detailOf(card.id)).description).toBe(card.description + '\n- ajout');
  }, 60000);
});

export const escapeOverText = () =>
  describe('Escape over typed text', () => {
  const QUESTION = 'Close without saving?\n\nText you have not saved will be lost.';
  const ROADS: Array<{ name: string; type: (p: Page) => Promise<void>; kept: (p: Page) => Promise<string | null> }> = [
    { name: 'a comment', type: (p) => p.getByTestId('comment-draft').fill('Pas encore envoyé'), kept: (p) => fieldValue(p, 'comment-draft') },
    {
      name: 'a title',
      type: async (p) => {
        await p.getByTestId('card-title').click();
        await p.getByTestId('title-field').fill('Pas encore envoyé');
      },
      kept: (p) => fieldValue(p, 'title-field'),
    },
    {
      name: 'a description',
      type: async (p) => {
        await p.getByTestId('description-box').click();
        await p.getByTestId('description-field').fill('Pas encore envoyé');
      },
      kept: (p) => fieldValue(p, 'description-field'),
    },
    {
      name: 'a checklist item',
      type: async (p) => {
        await p.getByRole('button', { name: '+ Item', exact: true }).first().click();
        await p.getByPlaceholder('New item...').fill('Pas encore envoyé');
      },
      kept: (p) => byPlaceholder(p, 'New item...'),
    },
    {
      name: 'a label name',
      type: async (p) => {
        await p.getByRole('button', { name: 'Add a label', exact: true }).click();
        await p.getByText('+ New label', { exact: true }).click();
        await p.getByPlaceholder('Label name...').fill('Pas encore envoyé');
      },
      kept: (p) => byPlaceholder(p, 'Label name...'),
    },
  ];

  it.each(ROADS.map((r) => [r.name, r] as const))('asks before dropping %s, and keeps it when the user stays', async (name, road) => {
    const { page, seen } = await openSheet(MEETING, { accept: false });
    await road.type(page);
    await page.keyboard.press('Escape');
    await until('the question', async () => seen.dialogs.length > 0, 5000);
    expect(seen.dialogs).toEqual([QUESTION]);
    await page.waitForTimeout(300);
    expect(await sheetOpen(page)).toBe('open');
    expect(await road.kept(page)).toBe('Pas encore envoyé');
    if (SHOTS && name === 'a comment') await page.screenshot({ path: `${SHOTS}/issue19-6-escape-kept-comment.png` });
  }, 60000);

  it('closes at once when nothing is typed, and after the question when the user agrees', async () => {
    const { page, seen } = await openSheet(MEETING);
    await page.keyboard.press('Escape');
    await until('closed', async () => (await sheetOpen(page)) === 'closed', 5000);
    expect(seen.dialogs).toEqual([]);
    await openCardTile(page, MEETING);
    await page.getByTestId('comment-draft').fill('Abandonné');
    await page.keyboard.press('Escape');
    await until('closed after the question', async () => (await sheetOpen(page)) === 'closed', 5000);
    expect(seen.dialogs).toEqual([QUESTION]);
  }, 60000);
});

// ---------------------------------------------------------------------------------------------------------------
// Writes to one card in order: a repeat never overtakes a later write, an answer never closes an editor over newer
// typing, and a read-back's record is applied as an answer would be.

export const oneRecordInOrder = () =>
  describe('writes to one card, in order', () => {
  it('a held Mark done keeps the header busy, and its repeat never lands after a later move', async () => {
    const { page, seen, card } = await openSheet('Appeler le plombier');
    const done = file.w.column(PERSO, 'gtd_done').id;
    const trash = file.w.column(PERSO, 'gtd_trash').id;
    await clearRequests();
    // The server moves the card at once; its answer is held past the page's time-out.
    await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, after: true, delayMs: 7000, times: 1 });
    await page.getByRole('button', { name: 'Mark done', exact: true }).click();
    await until('moved on the server', async () => (await detailOf(card.id)).column_id === done);
    await page.waitForTimeout(1000);
    const archive = page.getByRole('button', { name: 'Archive', exact: true });
    const busyNow = {
      archive: await archive.getAttribute('aria-busy'),
      move: await page.getByTestId('card-move').getAttribute('aria-busy'),
    };
    // Pressed as a user would while the first write is pending; a busy control takes no press.
    await archive.click({ force: true });
    // Settled once the sheet closed and the held answer went out (by then any repeat of it was sent).
    const patches = async () => (await writes()).filter((r) => r.method === 'PATCH');
    await until('settled', async () => (await sheetOpen(page)) === 'closed' && (await patches()).every((r) => r.status !== undefined), 30000);
    const moves = (await patches()).map((r) => (r.json as any)?.column_id);
    const archivedAt = moves.indexOf(trash);
    // Whatever was sent last is where the card stays.
    expect((await detailOf(card.id)).column_id).toBe(moves.at(-1));
    if (archivedAt >= 0) expect(moves.slice(archivedAt + 1)).not.toContain(done);
    expect(busyNow).toEqual({ archive: 'true', move: 'true' });
    expect((await seen.toasts()).filter((t) => t !== MAYBE_NOT_SAVED)).toEqual([]);
  }, 60000);

  interface Editor {
    name: string;
    open: (page: Page) => Promise<ReturnType<Page['getByTestId']>>;
    save: (page: Page) => Promise<void>;
    path: string;
    server: (card: any) => Promise<string>;
  }
  const EDITORS: Editor[] = [
    {
      name: 'title',
      open: async (p) => (await p.getByTestId('card-title').click(), p.getByTestId('title-field')),
      save: (p) => p.getByRole('button', { name: 'Save', exact: true }).click(),
      path: '/api/cards/*',
      server: async (c) => (await detailOf(c.id)).title,
    },
    {
      name: 'description',
      open: async (p) => (await p.getByTestId('description-box').click(), p.getByTestId('description-field')),
      save: (p) => p.getByRole('button', { name: 'Save', exact: true }).click(),
      path: '/api/cards/*',
      server: async (c) => (await detailOf(c.id)).description,
    },
    {
      name: 'checklist item',
      open: async (p) => (await p.getByTestId('card-checklists').getByText('Envoyer les invitations').click(), p.getByTestId('item-edit-field')),
      save: (p) => p.getByTestId('card-checklists').getByRole('button', { name: 'Save', exact: true }).click(),
      path: '/api/items/*',
      server: async (c) => (await itemsOf(c.id))[1].text,
    },
    {
      name: 'comment',
      open: async (p) => (await p.getByRole('button', { name: 'Edit comment' }).first().click(), p.getByTestId('comment-edit-field')),
      save: (p) => p.getByTestId('comment-save').click(),
      path: '/api/comments/*',
      server: async (c) => (await asAlice(file.w, 'GET', `/api/cards/${c.id}/comments`))[0].content,
    },
  ];

  it.each(EDITORS.map((e) => [e.name, e] as const))('an answer leaves the %s editor open over newer typing', async (_n, ed) => {
    const { page, card } = await openSheet(MEETING);
    const field = await ed.open(page);
    await field.fill('Réunion lundi');
    // The server waits before it acts, while the user types on in the open field.
    await control.addFault(base, { method: 'PATCH', path: ed.path, delayMs: 3000, times: 1 });
    await clearRequests();
    await ed.save(page);
    await waitForRequest('PATCH', ed.path);
    await field.press('End');
    await page.keyboard.type(' 9h');
    await until('saved on the server', async () => (await ed.server(card)) === 'Réunion lundi');
    await page.waitForTimeout(1000);
    expect(await valueOf(field)).toBe('Réunion lundi 9h');
    await ed.save(page);
    await until('the newer text saved', async () => (await ed.server(card)) === 'Réunion lundi 9h');
    await until('closed', async () => (await valueOf(field)) === null);
  }, 60000);

  it('a stopwatch start read back after a 502 ticks, and its tile shows it', async () => {
    const { page, seen, card } = await openSheet('Appeler le plombier');
    await control.addFault(base, { method: 'POST', path: `/api/cards/${card.id}/stopwatch/start`, after: true, status: 502, times: 1 });
    await page.getByTestId('sheet-stopwatch').click();
    await until('running', async () => (await page.getByRole('button', { name: /stop stopwatch/ }).count()) > 0);
    await until('ticking', async () => (await page.getByTestId('sheet-stopwatch-time').innerText()) !== '00:00', 5000);
    await page.getByTestId('card-close').click();
    await until('closed', async () => (await sheetOpen(page)) === 'closed');
    const tile = page.getByRole('button', { name: 'Appeler le plombier', exact: true }).first();
    expect(await tile.getByTestId('stopwatch-badge').count()).toBe(1);
    expect(await seen.toasts()).toEqual([]);
  }, 60000);
});
