// The user's last write is what a card ends with, or the user is told: a request that lands after a later write
// of the same field, a move's answer once another card is open, writes waiting at a sign-out or a reload,
// refusals said once with the server's text, an edit given way to a delete, an archive answered with a page that
// is not the server's. Each case is made with the stand-in's faults, through the page.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { BOB } from './support/browser';
import { lastRequestSeq, settled, waitForRequest as waitForLogged } from './support/fixture';
import { asAlice, base, boardFile, cardByTitle, openBoard, openCardTile, projectStore, signInByPassword, signOutThroughSettings } from './board-helpers';
import { MAYBE_NOT_SAVED, until, watchReports, type Reports } from './write-reports';

const file = boardFile({ clearFaults: 'afterEach' });

const PERSO = 'Personnel';
const SITE = 'Site web';
const MEETING = "Préparer la réunion d'équipe";
const PLUMBER = 'Appeler le plombier';
const GARAGE = 'Réorganiser le garage';
const MOCKUP = "Maquette de la page d'accueil";
const DELETE_COMMENT_QUESTION = 'Delete\n\nDelete this comment?';
const MEMBERSHIP_REFUSED = 'This feature is reserved for Marrowvale members.';
// The late reads after a lost answer come 5 s and then 15 s more after its read-back; a margin for the last read.
const LATE_READS_END_MS = 22000;

interface Opened {
  page: Page;
  seen: Reports;
  card: any;
}

async function openSheet(title: string, { project = PERSO, accept = true } = {}): Promise<Opened> {
  file.app = await openBoard(file.b.browser, file.w, project);
  const page = file.app.page;
  const seen = await watchReports(page, accept);
  const card = await cardByTitle(file.w, project, title);
  await openCardTile(page, title);
  return { page, seen, card };
}

const detailOf = (id: string) => asAlice(file.w, 'GET', `/api/cards/${id}`);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, Math.max(0, ms)));
const sheetOpen = async (page: Page) => (await page.getByTestId('card-detail').count()) > 0;
const logged = (filter: { method: string; path: string }) => control.requests(base, filter);

/** Polls until `probe` gives `want` and returns the last value it gave, for the assertion to show. */
async function settlesTo<T>(probe: () => Promise<T>, want: T, timeout: number): Promise<T> {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await probe();
    if (JSON.stringify(got) === JSON.stringify(want) || Date.now() > end) return got;
    await sleep(200);
  }
}

/** Waits for the first toast (or until `timeout`), then for the page to go quiet: whatever else it says has been said. */
async function afterTheWord(page: Page, seen: Reports, timeout = 10000): Promise<void> {
  await until('a toast', async () => (await seen.toasts()).length > 0, timeout).catch(() => undefined);
  await settled(page);
  await page.waitForTimeout(1000);
}

/** The title the sheet shows: its heading, or its open editor's text. */
async function shownTitle(page: Page): Promise<string | null> {
  const heading = page.getByTestId('card-detail').getByTestId('card-title');
  if (await heading.count()) return (await heading.innerText()).trim();
  const field = page.getByTestId('title-field');
  return (await field.count()) ? field.inputValue() : null;
}

/** 'running' or 'stopped', as the sheet's stopwatch says, and whether its time moves over two seconds. */
async function stopwatchShown(page: Page): Promise<{ shows: string; ticks: boolean }> {
  const badge = page.getByTestId('sheet-stopwatch');
  const time = () => page.getByTestId('sheet-stopwatch-time').innerText();
  const before = await time();
  await page.waitForTimeout(2200);
  const label = (await badge.getAttribute('aria-label')) ?? '';
  return { shows: label.endsWith('stop stopwatch') ? 'running' : 'stopped', ticks: (await time()) !== before };
}

const isRunning = async (page: Page) => ((await page.getByTestId('sheet-stopwatch').getAttribute('aria-label')) ?? '').endsWith('stop stopwatch');

/** Presses Escape until the card sheet (and whatever sheet is over it) has closed. */
async function escapeSheets(page: Page): Promise<void> {
  for (let i = 0; i < 4 && (await sheetOpen(page)); i++) {
    await page.keyboard.press('Escape');
    await page.waitForTimeout(400);
  }
  await page.getByTestId('card-detail').waitFor({ state: 'detached', timeout: 10000 });
}

/** Presses the due date's Clear; the calendar stays open while the write is pending. */
async function clearDueDate(page: Page): Promise<void> {
  await page.getByTestId('due-badge').click();
  await page.getByRole('button', { name: 'Clear', exact: true }).click();
}

/** Puts a project on the board once the board shows the one it chose at sign-in (which would otherwise follow). */
async function showProject(page: Page, name: string): Promise<void> {
  const tabOf = (projectId: string | null) => {
    const inbox = file.w.state.projects.find((p) => p.id === projectId)?.columns.find((c) => c.type === 'gtd_inbox');
    return inbox ? page.getByTestId('tab-' + inbox.id) : null;
  };
  const chosen = () => page.evaluate(() => JSON.parse(localStorage.getItem('orvel-project') ?? '{}').state?.currentProjectId ?? null);
  await until('the board on its project', async () => ((await tabOf(await chosen())?.count()) ?? 0) > 0, 20000);
  const project = file.w.project(name);
  await projectStore(page, 'setCurrentProject', project.id, project.name, project.owner_type, project.owner_id);
  await tabOf(project.id)!.waitFor({ timeout: 20000 });
}

// ---------------------------------------------------------------------------------------------------------------

describe('a request that lands after a later write of the same field', () => {
  it('title: the later save is what the card ends with, on screen and on the server, and the first notice is all that is said', async () => {
    const { page, seen, card } = await openSheet(GARAGE);
    const path = `/api/cards/${card.id}`;
    // The first save waits on its way in until long after the page gave up on it; its repeats find the server down.
    await control.addFault(base, { method: 'PATCH', path, delayMs: 20000, times: 1 });
    await control.addFault(base, { method: 'PATCH', path, status: 503, times: -1 });
    await page.getByTestId('card-title').click();
    await page.getByTestId('title-field').fill('Garage samedi');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await until('the notice', async () => (await seen.toasts()).includes(MAYBE_NOT_SAVED), 40000);
    const toldAt = Date.now();
    await control.clearFaults(base);
    await page.getByTestId('title-field').fill('Garage dimanche');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await until('the later title saved', async () => (await detailOf(card.id)).title === 'Garage dimanche', 15000);
    const savedAt = Date.now();
    // The held request lands: for a moment the server holds the earlier title.
    await waitForLogged((r) => r.method === 'PATCH' && r.pathname === path && r.json?.title === 'Garage samedi' && r.status === 200, { timeout: 30000 });
    await sleep(Math.max(toldAt, savedAt) + LATE_READS_END_MS - Date.now());
    const want = { page: 'Garage dimanche', server: 'Garage dimanche' };
    const got = await settlesTo(async () => ({ page: await shownTitle(page), server: (await detailOf(card.id)).title }), want, 15000);
    expect(got).toEqual(want);
    // The later title went once more, after the earlier one landed over it.
    expect((await logged({ method: 'PATCH', path })).filter((r) => (r.json as any)?.title === 'Garage dimanche')).toHaveLength(2);
    expect(await seen.toasts()).toEqual([MAYBE_NOT_SAVED]);
    expect(seen.dialogs).toEqual([]);
  }, 120000);

  it('stopwatch: a start that lands after a later start and stop leaves it stopped, and the sheet does not tick', async () => {
    const { page, seen, card } = await openSheet(PLUMBER);
    const start = `/api/cards/${card.id}/stopwatch/start`;
    const badge = page.getByTestId('sheet-stopwatch');
    await control.clearRequests(base);
    await control.addFault(base, { method: 'POST', path: start, delayMs: 12000, times: 1 });
    await badge.click();
    await until('the notice', async () => (await seen.toasts()).includes(MAYBE_NOT_SAVED), 20000);
    const toldAt = Date.now();
    await badge.click();
    await until('running', () => isRunning(page), 15000);
    await badge.click();
    await until('stopped on the server', async () => !(await detailOf(card.id)).stopwatch_started_at, 15000);
    const stoppedAt = Date.now();
    await until('the held start landed', async () => (await logged({ method: 'POST', path: start }))[0]?.status === 200, 30000);
    await sleep(Math.max(toldAt, stoppedAt) + LATE_READS_END_MS - Date.now());
    const want = { server: 'stopped', sheet: { shows: 'stopped', ticks: false } };
    const got = await settlesTo(
      async () => ({ server: (await detailOf(card.id)).stopwatch_started_at ? 'running' : 'stopped', sheet: await stopwatchShown(page) }),
      want,
      15000,
    );
    expect(got).toEqual(want);
    expect(await seen.toasts()).toEqual([MAYBE_NOT_SAVED]);
  }, 120000);
});

describe("a move's late answer", () => {
  it('leaves the card opened since open, with the text typed in it, and asks nothing', async () => {
    const { page, seen, card } = await openSheet(PLUMBER);
    const path = `/api/cards/${card.id}`;
    const typed = 'Écrit pendant que la carte précédente part';
    // The server moves the card at once; its answers are held past the page's limit until the user is elsewhere.
    await control.addFault(base, { method: 'PATCH', path, after: true, delayMs: 6000, times: -1 });
    await page.getByRole('button', { name: 'Mark done', exact: true }).click();
    await until('done on the server', async () => (await detailOf(card.id)).column_id === file.w.column(PERSO, 'gtd_done').id);
    await page.getByTestId('card-close').click();
    await until('closed', async () => !(await sheetOpen(page)));
    await openCardTile(page, MEETING);
    await page.getByTestId('description-box').click();
    await page.getByTestId('description-field').fill(typed);
    const since = await lastRequestSeq();
    await control.clearFaults(base);
    // The move settles on its next attempt's answer, or on the read-back after its last.
    await waitForLogged((r) => r.seq > since && (r.method === 'PATCH' || r.method === 'GET') && r.pathname === path && r.status === 200, { timeout: 30000 });
    await settled(page);
    await page.waitForTimeout(1000);
    const field = page.getByTestId('description-field');
    const open = await sheetOpen(page);
    expect({
      open,
      card: open ? await page.getByTestId('card-detail').getAttribute('aria-label') : null,
      typed: (await field.count()) ? await field.inputValue() : null,
      dialogs: seen.dialogs,
    }).toEqual({ open: true, card: MEETING, typed, dialogs: [] });
  }, 90000);
});

describe('writes waiting at the end of a session or of the page', () => {
  it('a due-date Clear waiting at sign-out reaches the server in that session; the next user\'s first write goes at once', async () => {
    const { page, seen, card } = await openSheet(MOCKUP, { project: SITE });
    const path = `/api/cards/${card.id}`;
    const start = `${path}/stopwatch/start`;
    const alice = 'Bearer ' + control.fingerprint(file.w.session.token);
    // The server starts the stopwatch but its answer never reaches the page; the read-back after it is slow.
    await control.addFault(base, { method: 'POST', path: start, after: true, delayMs: 12000, times: 1 });
    await control.addFault(base, { method: 'GET', path, delayMs: 6000, times: 1 });
    await page.getByTestId('sheet-stopwatch').click();
    await waitForLogged((r) => r.method === 'POST' && r.pathname === start);
    await clearDueDate(page);
    await escapeSheets(page);
    await signOutThroughSettings(page, 60000);
    const cleared = await settlesTo(async () => (await detailOf(card.id)).due_date ?? null, null, 3000);
    const clears = (await logged({ method: 'PATCH', path })).filter((r) => (r.json as any)?.due_date !== undefined);
    expect.soft({ due: cleared, sentAs: clears.map((r) => r.authorization) }).toEqual({ due: null, sentAs: [alice] });

    await seen.reset();
    await signInByPassword(page, BOB);
    await showProject(page, SITE);
    await openCardTile(page, MOCKUP);
    await page.getByTestId('card-title').click();
    await page.getByTestId('title-field').fill('Maquette revue par Bob');
    const since = await lastRequestSeq();
    const pressed = Date.now();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    const sent = await waitForLogged((r) => r.seq > since && r.method === 'PATCH' && r.pathname === path, { timeout: 30000 });
    expect({ waitedUnder3s: Date.now() - pressed < 3000, asAlice: sent.authorization === alice }).toEqual({ waitedUnder3s: true, asAlice: false });
    await until('saved', async () => (await detailOf(card.id)).title === 'Maquette revue par Bob', 15000);
    expect(await seen.toasts()).toEqual([]);
  }, 150000);

  it('a reload while a write is under way and another waits asks first, and staying keeps the page and its writes', async () => {
    const { page, seen, card } = await openSheet(PLUMBER, { accept: false });
    const kinds: string[] = [];
    page.on('dialog', (d) => kinds.push(d.type()));
    const start = `/api/cards/${card.id}/stopwatch/start`;
    await control.addFault(base, { method: 'POST', path: start, after: true, delayMs: 12000, times: 1 });
    await page.getByTestId('sheet-stopwatch').click();
    await waitForLogged((r) => r.method === 'POST' && r.pathname === start);
    await clearDueDate(page);
    await page.evaluate(() => ((window as any).__e2eSamePage = true));
    // Dismissed, the reload never comes: the bound ends the wait for it.
    await page.reload({ timeout: 6000 }).catch(() => undefined);
    const same = await page.evaluate(() => (window as any).__e2eSamePage === true).catch(() => false);
    expect({ asked: kinds.includes('beforeunload'), samePage: same }).toEqual({ asked: true, samePage: true });
    // The page stayed: the Clear goes once the start has settled.
    await until('cleared on the server', async () => (await detailOf(card.id)).due_date === null, 30000);
    expect(await seen.toasts()).toEqual([]);
  }, 90000);
});

// ---------------------------------------------------------------------------------------------------------------

interface Refusal {
  name: string;
  fault: (card: any) => control.FaultSpec;
  /** The text the user must read, once. */
  says: string;
  act: (page: Page) => Promise<void>;
  /** The questions the action asks on its own. */
  questions?: string[];
  /** What the server holds and what the control shows, which must agree with `holds` after the refusal. */
  server: (card: any) => Promise<string>;
  screen?: (page: Page) => Promise<string>;
  holds: string;
}

const itemsOf = async (id: string) => ((await detailOf(id)).checklists ?? []).flatMap((c: any) => c.items);
const INVITATIONS = 'Envoyer les invitations';
const COMMENT = 'Penser à inviter la compta.';

const REFUSALS: Refusal[] = [
  {
    name: 'a checklist tick answered 409',
    fault: () => ({ method: 'PATCH', path: '/api/items/*', status: 409, body: 'Liste verrouillée par Bob' }),
    says: 'Liste verrouillée par Bob',
    act: (p) => p.getByRole('checkbox', { name: INVITATIONS }).click(),
    server: async (c) => String(!!(await itemsOf(c.id)).find((i: any) => i.text === INVITATIONS).is_done),
    screen: async (p) => String((await p.getByRole('checkbox', { name: INVITATIONS }).getAttribute('aria-checked')) === 'true'),
    holds: 'false',
  },
  {
    name: 'a stopwatch stop answered 422',
    fault: (c) => ({ method: 'POST', path: `/api/cards/${c.id}/stopwatch/stop`, status: 422, body: 'Chronomètre tenu par Bob' }),
    says: 'Chronomètre tenu par Bob',
    act: (p) => p.getByTestId('sheet-stopwatch').click(),
    server: async (c) => String(!!(await detailOf(c.id)).stopwatch_started_at),
    screen: async (p) => String(await isRunning(p)),
    holds: 'true',
  },
  {
    name: 'a comment delete answered 409',
    fault: () => ({ method: 'DELETE', path: '/api/comments/*', status: 409, body: 'Commentaire en cours de relecture' }),
    says: 'Commentaire en cours de relecture',
    act: (p) => p.getByRole('button', { name: 'Delete comment' }).first().click(),
    questions: [DELETE_COMMENT_QUESTION],
    server: async (c) => String((await asAlice(file.w, 'GET', `/api/cards/${c.id}/comments`)).some((x: any) => x.content === COMMENT)),
    screen: async (p) => String((await p.getByTestId('card-comments').getByText(COMMENT, { exact: true }).count()) > 0),
    holds: 'true',
  },
  {
    name: 'a label removal answered 409',
    fault: () => ({ method: 'DELETE', path: '/api/cards/*/labels/*', status: 409, body: 'Étiquette imposée par le projet' }),
    says: 'Étiquette imposée par le projet',
    act: (p) => p.getByRole('button', { name: 'Travail, remove label' }).click(),
    server: async (c) => String((await detailOf(c.id)).labels.some((l: any) => l.name === 'Travail')),
    screen: async (p) => String((await p.getByRole('button', { name: 'Travail, remove label' }).count()) > 0),
    holds: 'true',
  },
  {
    name: 'a title save refused for want of membership',
    fault: (c) => ({ method: 'PATCH', path: `/api/cards/${c.id}`, status: 403, body: '{"error":"membership_required"}' }),
    says: MEMBERSHIP_REFUSED,
    act: async (p) => {
      await p.getByTestId('card-title').click();
      await p.getByTestId('title-field').fill('Réunion refusée');
      await p.getByRole('button', { name: 'Save', exact: true }).click();
    },
    server: async (c) => (await detailOf(c.id)).title,
    holds: MEETING,
  },
];

describe('a refusal is said once, with its text, and the page shows what the server holds', () => {
  it.each(REFUSALS.map((r) => [r.name, r] as const))('%s', async (_name, r) => {
    const { page, seen, card } = await openSheet(MEETING);
    await control.addFault(base, { ...r.fault(card), times: -1 });
    await r.act(page);
    await afterTheWord(page, seen);
    expect({
      toasts: await seen.toasts(),
      dialogs: seen.dialogs,
      server: await r.server(card),
      screen: r.screen ? await r.screen(page) : r.holds,
    }).toEqual({ toasts: [r.says], dialogs: r.questions ?? [], server: r.holds, screen: r.holds });
  }, 60000);
});

// ---------------------------------------------------------------------------------------------------------------

describe('an edit given way to a delete', () => {
  it('a comment edit held on its way, then the comment deleted: gone, nothing said, and Close asks nothing', async () => {
    const { page, seen, card } = await openSheet(MEETING);
    const comments = () => asAlice<any[]>(file.w, 'GET', `/api/cards/${card.id}/comments`);
    const shown = () => page.getByTestId('card-comments').getByText(COMMENT, { exact: true }).count();
    await page.getByRole('button', { name: 'Edit comment' }).first().click();
    await page.getByTestId('comment-edit-field').fill('Compta invitée');
    // The edit reaches the server only after the page gave up on it.
    await control.addFault(base, { method: 'PATCH', path: '/api/comments/*', delayMs: 8000, times: 1 });
    await page.getByTestId('comment-save').click();
    await waitForLogged((r) => r.method === 'PATCH' && r.pathname.startsWith('/api/comments/'));
    await page.getByRole('button', { name: 'Delete comment' }).first().click();
    await until('deleted on the server', async () => (await comments()).length === 0, 30000);
    // The held edit lands on a comment that is gone.
    await until('the held edit answered', async () => (await logged({ method: 'PATCH', path: '/api/comments/*' }))[0]?.status !== undefined, 30000);
    await until('gone from the sheet', async () => (await shown()) === 0 && (await page.getByTestId('comment-edit-field').count()) === 0, 10000).catch(() => undefined);
    await settled(page);
    const sheet = { toasts: await seen.toasts(), shown: await shown(), editor: await page.getByTestId('comment-edit-field').count() };
    await page.getByTestId('card-close').click();
    await until('closed or asked', async () => !(await sheetOpen(page)) || seen.dialogs.length > 1, 10000).catch(() => undefined);
    expect({ ...sheet, dialogs: seen.dialogs, closed: !(await sheetOpen(page)), server: (await comments()).length }).toEqual({
      toasts: [],
      shown: 0,
      editor: 0,
      dialogs: [DELETE_COMMENT_QUESTION],
      closed: true,
      server: 0,
    });
  }, 90000);
});

describe('an archive answered with a page that is not the server\'s', () => {
  it('the server archived the card: the page says nothing and shows it archived', async () => {
    const { page, seen, card } = await openSheet(PLUMBER);
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, after: true, html: true, times: 1 });
    await page.getByRole('button', { name: 'Archive', exact: true }).click();
    await until('closed or told', async () => !(await sheetOpen(page)) || (await seen.toasts()).length > 0, 30000);
    await settled(page);
    const tile = page.getByTestId('page-' + inbox).getByRole('button', { name: PLUMBER, exact: true });
    expect({
      server: (await detailOf(card.id)).column_id,
      toasts: await seen.toasts(),
      sheet: await sheetOpen(page),
      tile: await tile.count(),
    }).toEqual({ server: file.w.column(PERSO, 'gtd_trash').id, toasts: [], sheet: false, tile: 0 });
  }, 60000);
});
