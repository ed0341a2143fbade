// Organisations and user administration against the stand-in: the rights of an owner, an admin, a
// member and a server administrator, invitations, deletion (and the board's project after it),
// and the administration screen with its guard.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { ALICE, BOB, launchBrowser, sessionFor, waitForPath, type LaunchedBrowser } from './support/browser';
import { base, byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, storedProject, waitForRequests } from './projects-helpers';
import { line } from './shell-helpers';

let b: LaunchedBrowser;
let state: control.StandinState;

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
});

const userId = (email: string) => state.users.find((u) => u.email === email)!.id;

/** How many pixels of an element's picture are the dark red of the brand (anti-aliased edges included). */
async function brandPixels(page: Page, testId: string): Promise<number> {
  const file = join(mkdtempSync(join(tmpdir(), 'orvel-shot-')), 'el.png');
  await byTestId(page, testId).screenshot({ path: file });
  return line(file, 0, 0, 200, 200).filter((hex) => {
    const [r, g, bl] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    return r > 120 && g < 70 && bl < 70;
  }).length;
}
const orgId = (name: string) => state.organisations.find((o) => o.name === name)!.id;

async function as(email: string, method: string, path: string, body?: unknown) {
  const s = await sessionFor(email);
  const res = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + s.token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
}

async function openOrg(name: string, who = ALICE, current?: NonNullable<Parameters<typeof openAs>[2]>['current']) {
  const app = await openAs(b.browser, `/organisation/${orgId(name)}`, { who, current });
  await app.page.waitForSelector('[data-testid^="org-member-"]', { timeout: 15000 });
  return app;
}

describe('organisations', () => {
  it('the list shows the translated role, creates with a required name, and opens an organisation', async () => {
    const app = await openAs(b.browser, '/organisations');
    const { page } = app;
    await page.getByRole('button', { name: 'Atelier Orvel - owner' }).waitFor();
    expect(await page.getByText('Owner', { exact: true }).count()).toBe(1);
    await clearRequests();
    await byTestId(page, 'create-organisation').click();
    await byTestId(page, 'org-submit').click();
    expect(await byTestId(page, 'org-error').innerText()).toBe('Name required');
    await byTestId(page, 'org-name').fill('  Club  ');
    await byTestId(page, 'org-submit').click();
    await byTestId(page, 'create-org-sheet').waitFor({ state: 'detached' });
    expect((await requests({ method: 'POST', path: '/api/organisations' })).map((r) => r.json)).toEqual([{ name: 'Club' }]);
    await page.getByRole('button', { name: 'Club - owner' }).click();
    await waitForPath(page, /^\/organisation\//);
    await page.waitForFunction(() => document.querySelector('[data-testid="organisation-title"]')?.textContent === 'Club');
    await app.close();
  });

  it('a member whose membership lapsed cannot create: the button is inactive beside the members-only notice', async () => {
    const app = await openAs(b.browser, '/organisations', { who: BOB });
    await app.page.getByText('Reserved for Marrowvale members').first().waitFor();
    expect(await byTestId(app.page, 'create-organisation').getAttribute('aria-disabled')).toBe('true');
    await app.close();
  });

  it('as owner: changes a role at once, invites a trimmed lower-cased address once however often Enter is pressed', async () => {
    const org = orgId('Atelier Orvel');
    const bob = userId(BOB);
    const app = await openOrg('Atelier Orvel');
    const { page, dialogs } = app;
    expect(await byTestId(page, `org-member-remove-${userId(ALICE)}`).count()).toBe(0);
    expect(await byTestId(page, 'delete-organisation').count()).toBe(1);
    await clearRequests();
    // A member can become "admin" (first) or "owner"; the first question is taken, with no confirmation after.
    dialogs.answer(true);
    await byTestId(page, `org-member-role-${bob}`).click();
    const patch = await waitForRequests('PATCH', `/api/organisations/${org}/members/${bob}`);
    expect(patch[0].json).toEqual({ memberRole: 'admin' });
    expect(dialogs.seen.map((d) => d.message)).toEqual(['Role\n\nBob Durand\n\nadmin ?\n\n(Annuler pour voir les autres options)']);
    await byTestId(page, `org-member-role-${bob}`).getByText('admin').waitFor();

    await control.addFault(base, { method: 'POST', path: `/api/organisations/${org}/invitations`, delayMs: 800 });
    await byTestId(page, 'invite-email').fill('  Carol.Dupont@Example.ORG ');
    await byTestId(page, 'invite-email').press('Enter');
    await byTestId(page, 'invite-email').press('Enter').catch(() => undefined);
    await waitForRequests('POST', `/api/organisations/${org}/invitations`);
    await page.waitForTimeout(1200);
    const sent = await requests({ method: 'POST', path: `/api/organisations/${org}/invitations` });
    expect(sent.map((r) => r.json)).toEqual([{ email: 'carol.dupont@example.org', memberRole: 'member' }]);
    expect(dialogs.seen.at(-1)?.message).toBe('Invitation envoyée\n\ncarol.dupont@example.org');
    expect(await byTestId(page, 'invite-email').inputValue()).toBe('');
    // Blanks only: nothing goes out.
    await byTestId(page, 'invite-email').fill('   ');
    expect(await byTestId(page, 'invite-send').getAttribute('aria-disabled')).toBe('true');
    await byTestId(page, 'invite-email').press('Enter');
    await page.waitForTimeout(300);
    expect((await requests({ method: 'POST', path: `/api/organisations/${org}/invitations` })).length).toBe(1);
    await app.close();
  });

  it('as organisation admin (not a server admin): may remove, but roles do not respond and there is no delete', async () => {
    await as(ALICE, 'PATCH', `/api/organisations/${orgId('Atelier Orvel')}/members/${userId(BOB)}`, { memberRole: 'admin' });
    const app = await openOrg('Atelier Orvel', BOB);
    const { page, dialogs } = app;
    const alice = userId(ALICE);
    expect(await byTestId(page, `org-member-remove-${alice}`).count()).toBe(1);
    await byTestId(page, `org-member-role-${alice}`).click();
    await page.waitForTimeout(300);
    expect(dialogs.seen).toEqual([]);
    expect(await byTestId(page, 'delete-organisation').count()).toBe(0);
    // Bob's membership lapsed: the notice stands where the invitation row would be.
    await page.getByText('Reserved for Marrowvale members').first().waitFor();
    expect(await byTestId(page, 'invite-email').count()).toBe(0);
    await app.close();
  });

  it('as a plain member: nothing to change; as a server administrator who is a plain member: roles and removal, no delete', async () => {
    const bobView = await openOrg('Atelier Orvel', BOB);
    expect(await bobView.page.locator('[data-testid^="org-member-remove-"]').count()).toBe(0);
    expect(await bobView.page.locator('[data-testid="invite-email"]').count()).toBe(0);
    await bobView.close();

    // Alice accepts Bob's invitation into his association as a plain member.
    const inv = state.invitations.find((i) => i.email === ALICE)!;
    await as(ALICE, 'POST', `/api/organisations/invitations/${inv.token}/accept`);
    const app = await openOrg('Association du quartier');
    const { page, dialogs } = app;
    const bob = userId(BOB);
    expect(await byTestId(page, `org-member-remove-${bob}`).count()).toBe(1);
    expect(await byTestId(page, 'invite-email').count()).toBe(1);
    expect(await byTestId(page, 'delete-organisation').count()).toBe(0);
    await byTestId(page, `org-member-role-${bob}`).click(); // declined: nothing sent
    await page.waitForTimeout(300);
    expect(dialogs.seen[0].message).toBe('Role\n\nBob Durand\n\nmember ?\n\n(Annuler pour voir les autres options)');
    expect((await requests({ method: 'PATCH', path: '/api/organisations/*' })).length).toBe(0);
    await app.close();
  });

  it('deleting the organisation of the current project: the board goes to another project', async () => {
    const site = projectNamed(state, 'Site web');
    const perso = projectNamed(state, 'Personnel');
    const app = await openOrg('Atelier Orvel', ALICE, site);
    const { page, dialogs } = app;
    dialogs.answer(true);
    await byTestId(page, 'delete-organisation').click();
    await waitForRequests('DELETE', `/api/organisations/${orgId('Atelier Orvel')}`);
    await page.waitForFunction((id) => JSON.parse(localStorage.getItem('orvel-project') || '{}').state?.currentProjectId !== id, site.id);
    expect(await storedProject(page)).toMatchObject({ currentProjectId: perso.id, currentProjectName: 'Personnel' });
    expect(dialogs.seen[0].message).toBe('Supprimer l\'organisation\n\nSupprimer définitivement "Atelier Orvel" ? Cette action est irréversible.');
    await app.close();
  });
});

describe('user administration', () => {
  it('sends a non-administrator to the tasks tab without asking for the users', async () => {
    const app = await openAs(b.browser, '/admin', { who: BOB });
    await waitForPath(app.page, '/tasks');
    await app.page.waitForTimeout(500);
    expect((await requests({ path: '/api/users' })).length).toBe(0);
    await app.close();
  });

  it('disables an account (drawn faded, offering ▶), toggles a role, and leaves the own row alone', async () => {
    const bob = userId(BOB);
    const alice = userId(ALICE);
    const app = await openAs(b.browser, '/admin');
    const { page, dialogs } = app;
    await byTestId(page, `user-${bob}`).waitFor({ timeout: 15000 });
    expect(await page.getByText('Alice Martin (me)').count()).toBe(1);
    expect(await byTestId(page, `user-state-${alice}`).count()).toBe(0);
    // The pause sign is drawn, in the brand's red, whatever symbol fonts the system has.
    expect(await brandPixels(page, `user-state-${bob}`)).toBeGreaterThan(10);
    await clearRequests();
    dialogs.answer(true);
    await byTestId(page, `user-state-${bob}`).click();
    const patch = await waitForRequests('PATCH', `/api/users/${bob}`);
    expect(patch[0].json).toEqual({ is_active: false });
    expect(dialogs.seen[0].message).toBe("Disable\n\nDisable Bob Durand's account?");
    // The list is drawn again after the write: wait for the row to be back, faded.
    await page.waitForFunction((id) => {
      const row = document.querySelector(`[data-testid="user-${id}"]`);
      return !!row && getComputedStyle(row).opacity === '0.45';
    }, bob);
    expect((await byTestId(page, `user-state-${bob}`).innerText()).startsWith('▶')).toBe(true);
    dialogs.answer(true);
    await byTestId(page, `user-role-${bob}`).click();
    await waitForRequests('PATCH', `/api/users/${bob}`, 2);
    expect((await requests({ method: 'PATCH', path: `/api/users/${bob}` }))[1].json).toEqual({ role: 'admin' });
    expect(dialogs.seen[1].message).toBe('Role\n\nSet Bob Durand as "admin"?');
    await byTestId(page, `user-role-${alice}`).click();
    await page.waitForTimeout(300);
    expect(dialogs.seen.length).toBe(2);
    await app.close();
  });
});
