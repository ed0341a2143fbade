// A seeded run of the board's main road on a bad network: quick adds, moves, renames, archives and
// restores, a fault drawn for about half of them (a 500, a 502, an HTML page or a dropped connection
// after the server acted, an answer held back after it acted, a delay of 3 to 12 s before it acts).
// The user retries what the screen says may not have been saved. At the end the server holds every
// record once, nothing the screen called done is missing, and no applied write was reported failed.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, freshWorld, longPress, openBoard } from './board-helpers';
import { ENGINE_TEXT, MAYBE_NOT_SAVED, NETWORK_ERROR, until, watchReports, type Reports } from './write-reports';

// A seed whose run meets every kind of fault and every action; another may be given to explore.
const SEED = Number(process.env.ORVEL_CHAOS_SEED || 1217);
const ACTIONS = 24;
const PERSO = 'Personnel';

/** mulberry32: small, fast and the same on every machine. */
function rng(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type FaultKind = 'none' | '500' | '502 after' | 'HTML 200 after' | 'drop after' | 'held after' | 'delay';
/** Kinds after which the server has acted before the page could give up: any failure report is wrong. */
const APPLIED_FIRST: readonly FaultKind[] = ['none', '502 after', 'HTML 200 after', 'drop after', 'held after'];

function faultOf(kind: FaultKind, ms: number): Omit<control.FaultSpec, 'path' | 'method'> | null {
  switch (kind) {
    case '500':
      return { status: 500 };
    case '502 after':
      return { status: 502, after: true };
    case 'HTML 200 after':
      return { html: true, after: true };
    case 'drop after':
      return { drop: 'close', after: true };
    case 'held after':
      return { delayMs: ms, after: true };
    case 'delay':
      return { delayMs: ms };
    default:
      return null;
  }
}

/** Share of the actions that meet a fault. */
const FAULT_SHARE = 0.55;

type Action = 'add' | 'move' | 'rename' | 'archive' | 'restore';
/** The action for a draw `r`: add 35 %, move 20 %, rename 15 %, archive 15 %, restore 15 %; an add where the other cannot be done. */
export function chooseAction(r: number, added: number, onBoard: number, archived: number): Action {
  if (added < 3 || r < 0.35) return 'add';
  if (r < 0.55) return onBoard ? 'move' : 'add';
  if (r < 0.7) return 'rename';
  if (r < 0.85) return onBoard ? 'archive' : 'add';
  return archived ? 'restore' : onBoard ? 'archive' : 'add';
}

const file = boardFile({ world: null });

interface Figures {
  actions: number;
  byAction: Record<string, number>;
  faults: Record<string, number>;
  retries: number;
  duplicated: number;
  lost: number;
  wrongReports: number;
  notices: number;
  engineTexts: number;
}

const FAILURE = (t: string) => t === MAYBE_NOT_SAVED || t === NETWORK_ERROR || t.startsWith('An error occurred') || t.startsWith('Erreur') || t === 'AI error';

describe('writes under chaos', () => {
  it(`seed ${SEED}: ${ACTIONS} actions, 0 duplicated, 0 lost, 0 avoidable wrong reports`, { timeout: 170000 }, async () => {
    console.log(`writes chaos: seed ${SEED}`);
    const started = Date.now();
    const random = rng(SEED);
    const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    file.w = await freshWorld();
    const inbox = file.w.column(PERSO, 'gtd_inbox').id;
    const trash = file.w.column(PERSO, 'gtd_trash').id;
    const renamable = ['gtd_next', 'gtd_someday', 'gtd_waiting'].map((t) => file.w.column(PERSO, t).id);
    const moveTargets = [
      // Columns that no rename of this run touches, so that their shown names stay.
      { id: file.w.column(PERSO, 'gtd_urgent').id, name: 'URGENT' },
      { id: file.w.column(PERSO, 'gtd_done').id, name: 'DONE' },
    ];
    file.app = await openBoard(file.b.browser, file.w, PERSO);
    const page: Page = file.app.page;
    const reports: Reports = await watchReports(page);
    const fig: Figures = { actions: 0, byAction: {}, faults: {}, retries: 0, duplicated: 0, lost: 0, wrongReports: 0, notices: 0, engineTexts: 0 };

    // What the server must hold at the end: each added title once, in the place the last action put it.
    const added: string[] = [];
    const where = new Map<string, string>(); // title -> column id expected
    let n = 0;
    let lastNoticeAt = 0;

    const cardsOf = async (columnId: string) => asAlice<Array<{ id: string; title: string; column_id: string }>>(file.w, 'GET', `/api/columns/${columnId}/cards`);
    const serverCard = async (title: string) => {
      const project = await asAlice<{ columns: Array<{ id: string }> }>(file.w, 'GET', `/api/projects/${file.w.project(PERSO).id}`);
      const all = (await Promise.all(project.columns.map((c) => cardsOf(c.id)))).flat();
      return all.filter((c) => c.title === title);
    };
    const toInbox = async () => {
      await page.getByTestId('tab-' + inbox).click();
      await page.waitForTimeout(250);
    };
    const closeToasts = async () => reports.reset();

    for (let i = 0; i < ACTIONS; i++) {
      const onBoard = added.filter((t) => where.get(t) !== trash);
      const inArchive = added.filter((t) => where.get(t) === trash);
      const action = chooseAction(random(), added.length, onBoard.length, inArchive.length);
      const kind: FaultKind = random() < FAULT_SHARE ? pick(['500', '502 after', 'HTML 200 after', 'drop after', 'held after', 'delay'] as const) : 'none';
      const ms = 3000 + Math.floor(random() * 9000);
      fig.actions++;
      fig.byAction[action] = (fig.byAction[action] ?? 0) + 1;
      fig.faults[kind] = (fig.faults[kind] ?? 0) + 1;
      await closeToasts();
      const spec = faultOf(kind, ms);

      if (action === 'add') {
        const title = `Chaos ${SEED % 1000}-${++n}`;
        await toInbox();
        if (spec) await control.addFault(base, { method: 'POST', path: `/api/columns/${inbox}/cards`, ...spec });
        await page.getByRole('button', { name: 'Add a task' }).click();
        await page.getByLabel('New task title').fill(title);
        await page.getByLabel('New task title').press('Enter');
        // The row closes, or stays with the text after the notice: then the user presses Add again.
        for (let attempt = 0; ; attempt++) {
          await until('the quick add to end', async () => (await page.getByTestId('quick-add-busy').count()) === 0 && (await page.getByTestId('quick-add').count() === 0 || (await reports.toasts()).length > 0), 40000);
          if ((await page.getByTestId('quick-add').count()) === 0 || attempt === 2) break;
          // As the notice asks, the user checks again in a moment: past the longest hold (12 s from the send,
          // which is at least 5 s before the notice) a card held in transit has landed, and the press finds it.
          const gone = await page.getByTestId('quick-add').waitFor({ state: 'detached', timeout: 8000 }).then(() => true, () => false);
          if (gone) break;
          fig.retries++;
          await page.getByLabel('New task title').press('Enter');
          await page.waitForTimeout(200);
        }
        added.push(title);
        where.set(title, inbox);
        // The row closed: the server must hold the card now.
        if ((await page.getByTestId('quick-add').count()) === 0 && (await serverCard(title)).length === 0) fig.lost++;
        await page.getByTestId('quick-add').count().then((open) => (open ? page.getByRole('button', { name: 'Cancel' }).first().click() : undefined));
      } else if (action === 'rename') {
        const col = pick(renamable);
        const name = `Nom ${++n}`;
        if (spec) await control.addFault(base, { method: 'PATCH', path: `/api/columns/${col}`, ...spec });
        await longPress(page, `[data-testid="tab-${col}"]`);
        await page.getByLabel('Column name').fill(name);
        await page.getByLabel('Column name').press('Enter');
        for (let attempt = 0; ; attempt++) {
          await until('the rename to end', async () => (await page.getByTestId('rename-busy').count()) === 0 && ((await page.getByTestId('rename-dialog').count()) === 0 || (await reports.toasts()).length > 0), 40000);
          if ((await page.getByTestId('rename-dialog').count()) === 0 || attempt === 2) break;
          fig.retries++;
          await page.getByLabel('Column name').press('Enter');
          await page.waitForTimeout(200);
        }
        if ((await page.getByTestId('rename-dialog').count()) > 0) await page.getByLabel('Column name').press('Escape');
        const project = await asAlice<{ columns: Array<{ id: string; name: string }> }>(file.w, 'GET', `/api/projects/${file.w.project(PERSO).id}`);
        if (project.columns.find((c) => c.id === col)?.name !== name && !(await reports.toasts()).includes(MAYBE_NOT_SAVED)) fig.lost++;
      } else if (action === 'move' || action === 'archive') {
        const title = pick(onBoard);
        const [card] = await serverCard(title);
        if (!card) continue;
        const target = action === 'archive' ? trash : pick(moveTargets.filter((t) => t.id !== card.column_id));
        const targetId = typeof target === 'string' ? target : target.id;
        await page.getByTestId('tab-' + card.column_id).click();
        const tile = page.getByRole('button', { name: title, exact: true }).first();
        await tile.waitFor({ timeout: 10000 });
        await tile.click();
        await page.waitForSelector('[data-testid="card-detail"] [data-testid="card-title"]');
        if (spec) await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, ...spec });
        if (action === 'archive') {
          await page.getByTestId('card-detail').getByRole('button', { name: 'Archive', exact: true }).click();
        } else {
          await page.getByTestId('card-move').click();
          await page.getByTestId('move-sheet').getByText((target as { name: string }).name, { exact: true }).click();
        }
        await until('the sheet to close or report', async () => (await page.getByTestId('card-detail').count()) === 0 || reports.dialogs.length > (action === 'archive' ? 1 : 0) || (await reports.toasts()).length > 0, 40000);
        if ((await page.getByTestId('card-detail').count()) > 0) await page.getByTestId('card-close').click();
        await page.getByTestId('card-detail').waitFor({ state: 'detached', timeout: 10000 });
        const [now] = await serverCard(title);
        if (now?.column_id === targetId) where.set(title, targetId);
        else if (reports.dialogs.length === (action === 'archive' ? 1 : 0) && (await reports.toasts()).length === 0) fig.lost++;
      } else {
        const title = pick(inArchive);
        const [card] = await serverCard(title);
        await page.getByRole('button', { name: 'Archives', exact: true }).click();
        const restore = page.getByRole('button', { name: 'Restore ' + title, exact: true });
        await restore.waitFor({ timeout: 15000 });
        if (spec && card) await control.addFault(base, { method: 'PATCH', path: `/api/cards/${card.id}`, ...spec });
        await restore.click();
        await until('the restore to end', async () => (await restore.count()) === 0 || (await reports.toasts()).length > 0 || reports.dialogs.length > 0, 40000);
        const [now] = await serverCard(title);
        if (now?.column_id === inbox) where.set(title, inbox);
        else if ((await restore.count()) === 0) fig.lost++;
        await page.getByRole('button', { name: 'Back' }).click();
        await page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
      }

      const seen = [...(await reports.toasts()), ...reports.dialogs];
      const failures = seen.filter(FAILURE);
      fig.notices += failures.length ? 1 : 0;
      if (failures.length) lastNoticeAt = Date.now();
      if (failures.length && APPLIED_FIRST.includes(kind)) fig.wrongReports++;
      fig.engineTexts += seen.filter((t) => ENGINE_TEXT.test(t)).length;
      if (failures.length && APPLIED_FIRST.includes(kind)) console.log(`  wrong report: #${i} ${action} under ${kind}: ${failures.join(' | ')}`);
      await control.clearFaults(base);
      console.log(`  #${i} ${action} under ${kind}${kind === 'held after' || kind === 'delay' ? ` ${ms} ms` : ''}: ${failures.length ? failures.join(' | ') : 'no failure report'} (${Math.round((Date.now() - started) / 1000)} s)`);
    }

    // Writes held in transit land and the late reads after a notice run (the last at 15 s); then the
    // server is the judge.
    await page.waitForTimeout(Math.max(1000, lastNoticeAt + 16000 - Date.now()));
    for (const title of added) {
      const copies = (await serverCard(title)).length;
      if (copies > 1) fig.duplicated += copies - 1;
      if (copies === 0 && !(await page.getByText(title).count())) fig.lost++;
    }
    const seconds = Math.round((Date.now() - started) / 1000);
    console.log(
      [
        `writes chaos, seed ${SEED}: ${fig.actions} actions in ${seconds} s (${Object.entries(fig.byAction).map(([k, v]) => `${k} ${v}`).join(', ')})`,
        `  faults: ${Object.entries(fig.faults).map(([k, v]) => `${k} ${v}`).join(', ')}`,
        `  retries by the user after a notice: ${fig.retries}; actions with a failure notice: ${fig.notices}`,
        `  duplicated ${fig.duplicated}, lost ${fig.lost}, avoidable wrong reports ${fig.wrongReports}, engine texts ${fig.engineTexts}`,
      ].join('\n'),
    );
    expect({ duplicated: fig.duplicated, lost: fig.lost, wrongReports: fig.wrongReports, engineTexts: fig.engineTexts }).toEqual({ duplicated: 0, lost: 0, wrongReports: 0, engineTexts: 0 });
  });
});
