// The notification centre against the stand-in: the badge, press, long press, swipes by mouse and
// by trackpad wheel, archive all, invitation answers, repeated presses and outside input.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { ALICE, launchBrowser, sessionFor, waitForPath, type LaunchedBrowser, type Session } from './support/browser';
import { badge, base, byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, storedProject, waitForRequests } from './projects-helpers';

let b: LaunchedBrowser;
let state: control.StandinState;
let alice: Session;
let notes: Array<{ id: string; type: string; title?: string; card_title?: string; card_id?: string; project_id?: string; url?: string; body?: string }>;

beforeAll(async () => {
  b = await launchBrowser();
});
afterAll(async () => {
  await b?.close();
  await control.clearFaults(base);
  await control.reset(base, 'empty');
});
beforeEach(async () => {
  state = await freshDemo();
  alice = await sessionFor(ALICE);
  const res = await fetch(base + '/api/notifications', { headers: { Authorization: 'Bearer ' + alice.token } });
  notes = await res.json();
});

const note = (type: string, pick: (n: (typeof notes)[number]) => boolean = () => true) => {
  const n = notes.find((x) => x.type === type && pick(x));
  if (!n) throw new Error('no notification ' + type);
  return n;
};

async function openCentre(extra: Parameters<typeof openAs>[2] = {}) {
  const app = await openAs(b.browser, '/notifications', { who: alice, ...extra });
  await app.page.waitForSelector('[data-testid="notifications-list"] [data-testid^="notification-"]', { timeout: 15000 });
  return app;
}

/** A mouse drag across a row, in steps of `stepMs`. */
async function dragRow(page: Page, id: string, dx: number, { steps = 20, stepMs = 16, dy = 0 } = {}) {
  const box = await byTestId(page, `notification-row-${id}`).boundingBox();
  if (!box) throw new Error('no row ' + id);
  const x = box.x + 200;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(x + (dx * i) / steps, y + (dy * i) / steps);
    await page.waitForTimeout(stepMs);
  }
  await page.mouse.up();
}

/** A two-finger swipe to the right: horizontal wheel movement over the row, then rest. */
async function wheelRow(page: Page, id: string, dx: number, { steps = 15, stepMs = 16 } = {}) {
  const box = await byTestId(page, `notification-row-${id}`).boundingBox();
  if (!box) throw new Error('no row ' + id);
  await page.mouse.move(box.x + 200, box.y + box.height / 2);
  for (let i = 0; i < steps; i++) {
    await page.mouse.wheel(-dx / steps, 0);
    await page.waitForTimeout(stepMs);
  }
  await page.waitForTimeout(400);
}

/**
 * The same swipe in one go, inside the page: no pause between its steps reaches the
 * rest delay however busy the machine, so the row sees one gesture, then the rest.
 */
async function wheelRowAtOnce(page: Page, id: string, dx: number, steps = 15) {
  await page.evaluate(
    ([testId, total, n]) => {
      const row = document.querySelector(`[data-testid="${testId}"]`);
      if (!row) throw new Error('no row ' + testId);
      for (let i = 0; i < n; i++) {
        row.dispatchEvent(new WheelEvent('wheel', { deltaX: -total / n, deltaMode: 0, bubbles: true, cancelable: true }));
      }
    },
    [`notification-row-${id}`, dx, steps] as const,
  );
}

describe('notification centre', () => {
  it('counts the unread on the badge and lists both views with their fixed texts', async () => {
    const app = await openCentre();
    const { page } = app;
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '5');
    expect(await page.getByText('Tout archiver').count()).toBe(1);
    expect(await page.getByText('Accepter').count()).toBe(1);
    expect(await page.getByText('Refuser').count()).toBe(1);
    expect(await page.getByText('Ouvrir').count()).toBe(1);
    expect(await page.getByText('30m ago').count()).toBe(1);
    expect(await page.getByText('Card Due Soon').count()).toBe(1);
    // Both lists are asked for together, silently.
    const active = await requests({ method: 'GET', path: '/api/notifications' });
    expect(active.length).toBeGreaterThan(0);
    expect((await waitForRequests('GET', '/api/notifications/archived')).every((r) => r.status === 200)).toBe(true);
    await byTestId(page, 'notifications-toggle').click();
    await page.getByText('Ancienne échéance').waitFor();
    expect(await byTestId(page, 'notifications-toggle').innerText()).toBe('Inbox');
    await app.close();
  });

  it('a press marks read, lowers the badge after the answer and opens the card on the board', async () => {
    const commented = note('card_commented');
    const app = await openCentre();
    const { page } = app;
    await page.waitForFunction(() => document.querySelector('[data-testid="unread-badge"]')?.textContent?.trim() === '5');
    await control.addFault(base, { method: 'PATCH', path: `/api/notifications/${commented.id}/read`, delayMs: 600 });
    await byTestId(page, `notification-row-${commented.id}`).click();
    await page.waitForTimeout(300);
    expect(await badge(page)).toBe('5'); // not before the server agreed
    await waitForPath(page, '/tasks');
    expect(await badge(page)).toBe('4');
    const site = projectNamed(state, 'Site web');
    expect(await storedProject(page)).toMatchObject({ currentProjectId: site.id });
    await page.waitForSelector('[data-testid="card-detail"]', { timeout: 10000 });
    expect(await page.getByText(commented.card_title!).count()).toBeGreaterThan(0);
    await app.close();
  });

  it('a refused mark-read keeps the count and does not open the card', async () => {
    const commented = note('card_commented');
    const app = await openCentre();
    const { page } = app;
    await control.addFault(base, { method: 'PATCH', path: `/api/notifications/${commented.id}/read`, status: 403, body: '{}' });
    await byTestId(page, `notification-row-${commented.id}`).click();
    await waitForRequests('PATCH', `/api/notifications/${commented.id}/read`);
    await page.waitForTimeout(500);
    expect(new URL(page.url()).pathname).toBe('/notifications');
    expect(await badge(page)).toBe('5');
    await app.close();
  });

  it('a long press makes one inbox card from the notification, even when pressed again meanwhile', async () => {
    const message = note('inbox_message');
    const perso = projectNamed(state, 'Personnel');
    const inbox = perso.columns.find((c) => c.type === 'gtd_inbox')!;
    const app = await openCentre({ current: projectNamed(state, 'Site web') });
    const { page } = app;
    await control.addFault(base, { method: 'POST', path: '/api/columns/*/cards', delayMs: 1500 });
    const box = (await byTestId(page, `notification-row-${message.id}`).boundingBox())!;
    for (let i = 0; i < 2; i++) {
      await page.mouse.move(box.x + 100, box.y + 20);
      await page.mouse.down();
      await page.waitForTimeout(700);
      await page.mouse.up();
    }
    await waitForPath(page, '/tasks', 10000);
    const posts = await requests({ method: 'POST', path: '/api/columns/*/cards' });
    expect(posts.length).toBe(1);
    expect(posts[0].pathname).toBe(`/api/columns/${inbox.id}/cards`);
    expect(posts[0].json).toEqual({ title: message.title });
    const patch = await waitForRequests('PATCH', '/api/cards/*');
    expect(patch[0].json).toEqual({ description: message.body });
    expect(await storedProject(page)).toMatchObject({ currentProjectId: perso.id });
    await page.waitForSelector('[data-testid="card-detail"]', { timeout: 10000 });
    await app.close();
  });

  it('a long press without a project of its own makes the card in the current project, which stays', async () => {
    const site = projectNamed(state, 'Site web');
    const n = await control.notify(base, ALICE, { type: 'inbox_message', title: 'Sans projet' });
    const app = await openCentre({ current: site });
    const { page } = app;
    const box = (await byTestId(page, `notification-row-${n.id}`).boundingBox())!;
    await page.mouse.move(box.x + 100, box.y + 20);
    await page.mouse.down();
    await page.waitForTimeout(700);
    await page.mouse.up();
    await waitForPath(page, '/tasks', 10000);
    const post = await waitForRequests('POST', '/api/columns/*/cards');
    expect(post[0].pathname).toBe(`/api/columns/${site.columns.find((c) => c.type === 'gtd_inbox')!.id}/cards`);
    expect((await requests({ method: 'PATCH', path: '/api/cards/*' })).length).toBe(0); // no body, no description
    expect(await storedProject(page)).toMatchObject({ currentProjectId: site.id });
    await app.close();
  });

  it('a mouse swipe archives past the threshold; a short slow one, a leftward and a steep one do not', async () => {
    const due = note('card_due_soon');
    const member = note('card_member_added');
    const app = await openCentre();
    const { page } = app;
    await dragRow(page, member.id, 150, { steps: 30, stepMs: 20 }); // 150 px slowly: returns
    await dragRow(page, member.id, -250);
    await dragRow(page, member.id, 200, { dy: -120 }); // steeper than one in two
    await page.waitForTimeout(500);
    expect((await requests({ method: 'PATCH', path: '/api/notifications/*/dismiss' })).length).toBe(0);
    await dragRow(page, due.id, 260);
    const hit = await waitForRequests('PATCH', '/api/notifications/*/dismiss');
    expect(hit.map((r) => r.pathname)).toEqual([`/api/notifications/${due.id}/dismiss`]);
    await byTestId(page, `notification-${due.id}`).waitFor({ state: 'detached' });
    // The count is recounted from what is left: the due-soon one was unread.
    expect(await badge(page)).toBe('4');
    expect(await byTestId(page, 'notifications-toggle').innerText()).toBe('Archives (2)');
    // A swipe is not a press: nothing was marked read.
    expect((await requests({ method: 'PATCH', path: '/api/notifications/*/read' })).length).toBe(0);
    await app.close();
  });

  it('a held swipe shows the archive glyph in the uncovered strip, under a row that is not dimmed as pressed', async () => {
    const member = note('card_member_added');
    const app = await openCentre();
    const { page } = app;
    const row = byTestId(page, `notification-row-${member.id}`);
    const box = (await row.boundingBox())!;
    const x = box.x + 200;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(x + 16 * i, y);
    // 160 px of finger: the row stands 88 px away, over the layer.
    await page.waitForFunction((id) => {
      const el = document.querySelector(`[data-testid="notification-row-${id}"]`);
      return !!el && el.getBoundingClientRect().x > 80;
    }, member.id);
    const glyph = (await byTestId(page, `archive-glyph-${member.id}`).boundingBox())!;
    const moved = (await row.boundingBox())!;
    expect(glyph.width).toBeLessThan(40);
    expect(glyph.x).toBeGreaterThan(box.x + 10);
    expect(glyph.x + glyph.width).toBeLessThan(moved.x);
    expect(glyph.y).toBeGreaterThan(box.y);
    expect(glyph.y + glyph.height).toBeLessThan(box.y + box.height);
    const opacity = await row.evaluate((el) => getComputedStyle(el.firstElementChild as Element).opacity);
    expect(opacity).toBe('1');
    await page.mouse.up();
    await app.close();
  });

  it('a trackpad swipe (horizontal wheel) archives when the wheel rests past the threshold, not before or short of it', async () => {
    const due = note('card_due_soon');
    const member = note('card_member_added');
    const app = await openCentre();
    const { page } = app;
    await wheelRow(page, member.id, 150, { steps: 30, stepMs: 30 }); // short and slow
    await page.mouse.wheel(0, 200); // a plain scroll
    await page.waitForTimeout(400);
    expect((await requests({ method: 'PATCH', path: '/api/notifications/*/dismiss' })).length).toBe(0);
    await wheelRowAtOnce(page, due.id, 300);
    const hit = await waitForRequests('PATCH', '/api/notifications/*/dismiss');
    expect(hit.map((r) => r.pathname)).toEqual([`/api/notifications/${due.id}/dismiss`]);
    await byTestId(page, `notification-${due.id}`).waitFor({ state: 'detached' });
    await app.close();
  });

  it('archive all asks, moves everything to the archive and zeroes the badge', async () => {
    const app = await openCentre();
    const { page, dialogs } = app;
    await byTestId(page, 'archive-all').click(); // declined
    await page.waitForTimeout(200);
    expect((await requests({ method: 'POST', path: '/api/notifications/dismiss-all' })).length).toBe(0);
    dialogs.answer(true);
    await byTestId(page, 'archive-all').click();
    await waitForRequests('POST', '/api/notifications/dismiss-all');
    await byTestId(page, 'notifications-empty').waitFor();
    expect(dialogs.seen.map((d) => d.message)).toEqual(['Tout archiver\n\nArchiver toutes les notifications ?', 'Tout archiver\n\nArchiver toutes les notifications ?']);
    expect(await badge(page)).toBeNull();
    expect(await byTestId(page, 'notifications-toggle').innerText()).toBe('Archives (7)');
    await app.close();
  });

  it.each([
    ['accepted', 'accept'],
    ['declined', 'decline'],
  ])('an invitation %s once, however often pressed, then archived', async (_, action) => {
    const inv = note('org_invitation');
    const app = await openCentre();
    const { page, dialogs } = app;
    await control.addFault(base, { method: 'POST', path: `/api/organisations/invitations/*/${action}`, delayMs: 800 });
    const button = byTestId(page, `${action}-${inv.id}`);
    await button.click();
    await button.click();
    await button.click({ timeout: 1000 }).catch(() => undefined);
    await waitForRequests('PATCH', `/api/notifications/${inv.id}/dismiss`);
    const answers = await requests({ method: 'POST', path: `/api/organisations/invitations/*/${action}` });
    expect(answers.map((r) => r.pathname)).toEqual([`/api/organisations/invitations/${inv.url}/${action}`]);
    expect(answers[0].status).toBe(200);
    expect(dialogs.seen).toEqual([]); // no "Error" after the success
    await byTestId(page, `notification-${inv.id}`).waitFor({ state: 'detached' });
    const orgs = await (await fetch(base + '/api/organisations', { headers: { Authorization: 'Bearer ' + alice.token } })).json();
    expect(orgs.some((o: { name: string }) => o.name === 'Association du quartier')).toBe(action === 'accept');
    await app.close();
  });

  it('a failed answer shows "Error" and keeps the notification; a token with "/" and "?" stays in its path segment', async () => {
    const n = await control.notify(base, ALICE, { type: 'org_invitation', title: 'Piège', url: '../../projects/x?y=1' });
    const app = await openCentre();
    const { page, dialogs } = app;
    await byTestId(page, `accept-${n.id}`).click();
    await page.waitForFunction(() => true);
    const end = Date.now() + 15000;
    while (!dialogs.seen.length && Date.now() < end) await page.waitForTimeout(200);
    const sent = await requests({ method: 'POST' });
    expect(sent.map((r) => r.path)).toContain('/api/organisations/invitations/..%2F..%2Fprojects%2Fx%3Fy%3D1/accept');
    expect(sent.every((r) => !r.pathname.startsWith('/api/projects'))).toBe(true);
    expect(dialogs.seen[0].message.startsWith('Error')).toBe(true);
    expect(await byTestId(page, `notification-${n.id}`).count()).toBe(1);
    expect((await requests({ method: 'PATCH', path: '/api/notifications/*/dismiss' })).length).toBe(0);
    await app.close();
  });

  it('"Ouvrir" hands a web link to the shell, and only offers a hostile one for copy', async () => {
    const bad = await control.notify(base, ALICE, { type: 'inbox_message', title: 'Lien piégé', url: 'javascript:alert(document.cookie)' });
    const app = await openCentre();
    const { page, dialogs } = app;
    await clearRequests();
    await byTestId(page, `open-${note('inbox_message', (x) => x.url === 'https://orvel.example/contact').id}`).click();
    await page.waitForTimeout(300);
    expect(app.openedUrls()).toEqual(['https://orvel.example/contact']);
    await byTestId(page, `open-${bad.id}`).click();
    await page.waitForTimeout(300);
    expect(app.openedUrls()).toEqual(['https://orvel.example/contact']);
    expect(dialogs.seen.map((d) => d.message)).toEqual(["Couldn't open the link\n\nNo app on this device can open it:\n\njavascript:alert(document.cookie)"]);
    // Opening a link is not a press on the row.
    expect((await requests({ method: 'PATCH', path: '/api/notifications/*/read' })).length).toBe(0);
    await app.close();
  });
});
