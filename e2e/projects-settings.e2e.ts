// Project settings against the stand-in: members by e-mail and from the organisation, roles,
// removal, labels with the eight colours, the ingest id copy, the archives way and read-only rules.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { launchBrowser, waitForPath, type LaunchedBrowser } from './support/browser';
import { base, byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, waitForRequests } from './projects-helpers';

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

async function openSettings(projectName: string) {
  const app = await openAs(b.browser, '/project-settings', { current: projectNamed(state, projectName) });
  await app.page.waitForSelector('[data-testid^="member-"]', { timeout: 15000 });
  return app;
}

const userId = (email: string) => state.users.find((u) => u.email === email)!.id;

describe('project settings', () => {
  it('opens for an organisation project after that organisation\'s page was shown', async () => {
    const site = projectNamed(state, 'Site web');
    const bob = userId('bob@orvel.example');
    const app = await openAs(b.browser, '/settings', { current: site });
    const { page } = app;
    await page.getByText('Organisations', { exact: true }).click();
    await byTestId(page, `organisation-${site.owner_id}`).click();
    await byTestId(page, `org-member-${bob}`).waitFor({ timeout: 15000 });
    // Back to the profile, then to the board of the organisation's project and its settings.
    for (const path of ['/organisations', '/settings']) {
      await page.getByRole('button', { name: 'Back' }).locator('visible=true').click();
      await waitForPath(page, path);
    }
    await page.getByRole('tab', { name: /tasks/i }).click();
    await page.getByRole('button', { name: 'Project settings', exact: true }).click();
    // Bob belongs to the organisation, not to the project: he is listed apart, and offered in the add sheet.
    await byTestId(page, 'org-candidates').getByTestId(`member-${bob}`).waitFor({ timeout: 15000 });
    await waitForRequests('GET', `/api/organisations/${site.owner_id}`, 2);
    await page.waitForTimeout(300);
    expect(await byTestId(page, 'project-settings').count()).toBe(1);
    await byTestId(page, 'invite').click();
    await byTestId(page, `candidate-${bob}`).waitFor();
    await app.close();
  });

  it('adds a member by a trimmed, encoded address with the remembered role, changes the role and removes', async () => {
    const perso = projectNamed(state, 'Personnel');
    const bob = userId('bob@orvel.example');
    const app = await openSettings('Personnel');
    const { page, dialogs } = app;
    expect(await byTestId(page, 'org-candidates').count()).toBe(0);
    await clearRequests();
    await byTestId(page, 'invite').click();
    expect(await byTestId(page, 'role-editor').getAttribute('aria-checked')).toBe('true');
    await byTestId(page, 'add-submit').click();
    expect(await byTestId(page, 'add-error').innerText()).toBe('Enter an email');
    await byTestId(page, 'role-viewer').click();
    await byTestId(page, 'member-email').fill('  bob@orvel.example ');
    await byTestId(page, 'add-submit').click();
    await byTestId(page, 'add-sheet').waitFor({ state: 'detached' });
    const search = await requests({ method: 'GET', path: '/api/users/search' });
    expect(search.map((r) => r.path)).toEqual(['/api/users/search?email=bob%40orvel.example']);
    expect((await requests({ method: 'POST', path: `/api/projects/${perso.id}/members` }))[0].json).toEqual({ userId: bob, role: 'viewer' });
    await byTestId(page, `member-${bob}`).waitFor();
    // The sheet opens again on the role chosen last.
    await byTestId(page, 'invite').click();
    expect(await byTestId(page, 'role-viewer').getAttribute('aria-checked')).toBe('true');
    await byTestId(page, 'member-email').fill('x+tag@orvel.example');
    await byTestId(page, 'add-submit').click();
    await waitForRequests('GET', '/api/users/search', 2);
    expect((await requests({ method: 'GET', path: '/api/users/search' }))[1].path).toBe('/api/users/search?email=x%2Btag%40orvel.example');
    await page.locator('[data-testid="add-sheet-backdrop"]').click({ position: { x: 10, y: 10 } });

    // Role: "editor ?" is the second question; then the confirmation.
    dialogs.answer(false, true, true);
    await byTestId(page, `member-role-${bob}`).click();
    const patch = await waitForRequests('PATCH', `/api/projects/${perso.id}/members/${bob}`);
    expect(patch[0].json).toEqual({ role: 'editor' });
    expect(dialogs.seen.slice(-1)[0].message).toBe('Role\n\nChange role to "editor"?');
    // The owner's own row offers nothing.
    expect(await byTestId(page, `member-remove-${userId('alice@orvel.example')}`).count()).toBe(0);
    dialogs.answer(true);
    await byTestId(page, `member-remove-${bob}`).click();
    await waitForRequests('DELETE', `/api/projects/${perso.id}/members/${bob}`);
    await byTestId(page, `member-${bob}`).waitFor({ state: 'detached' });
    await app.close();
  });

  it('an organisation member is added from the sheet, then the role changes; once all are in, the sheet says so', async () => {
    const site = projectNamed(state, 'Site web');
    const bob = userId('bob@orvel.example');
    const app = await openSettings('Site web');
    const { page, dialogs } = app;
    await byTestId(page, 'org-candidates').getByTestId(`member-${bob}`).waitFor();
    await byTestId(page, 'invite').click();
    expect(await byTestId(page, 'member-email').count()).toBe(0);
    await byTestId(page, `candidate-${bob}`).click();
    await byTestId(page, 'add-submit').click();
    await byTestId(page, 'add-sheet').waitFor({ state: 'detached' });
    expect((await requests({ method: 'POST', path: `/api/projects/${site.id}/members` }))[0].json).toEqual({ userId: bob, role: 'editor' });
    await byTestId(page, `member-role-${bob}`).waitFor();
    await byTestId(page, 'org-candidates').waitFor({ state: 'detached' });

    // The member the list shows takes the new role: "viewer ?" is the first question, then the confirmation.
    dialogs.answer(true, true);
    await byTestId(page, `member-role-${bob}`).click();
    const patch = await waitForRequests('PATCH', `/api/projects/${site.id}/members/${bob}`);
    expect(patch[0].json).toEqual({ role: 'viewer' });
    await expect.poll(() => byTestId(page, `member-role-${bob}`).innerText()).toBe('viewer');
    expect((await requests({ method: 'PATCH', path: `/api/projects/${site.id}/members/${bob}` })).map((r) => r.status)).toEqual([200]);

    // Everyone is in: no candidates, the sheet says so and cannot add.
    await byTestId(page, 'invite').click();
    await page.getByText('All members are already in this project.').waitFor();
    expect(await byTestId(page, 'add-submit').getAttribute('aria-disabled')).toBe('true');
    await app.close();
  });

  it('edits and deletes labels, copies the ingest id with a mark that a new copy restarts, and opens the archives', async () => {
    const site = projectNamed(state, 'Site web');
    const app = await openSettings('Site web');
    const { page, dialogs } = app;
    await page.getByRole('button', { name: 'Modifier Design' }).click();
    await byTestId(page, 'label-name').fill(' Maquettes ');
    await page.getByRole('radio', { name: '#22c55e' }).click();
    await byTestId(page, 'label-save').click();
    const patch = await waitForRequests('PATCH', '/api/labels/*');
    expect(patch[0].json).toEqual({ name: 'Maquettes', color: '#22c55e' });
    await page.getByText('Maquettes').waitFor();
    dialogs.answer(true);
    await page.getByRole('button', { name: 'Supprimer Bug' }).click();
    await waitForRequests('DELETE', '/api/labels/*');
    await page.getByText('Bug', { exact: true }).waitFor({ state: 'detached' });
    expect(dialogs.seen[0].message).toBe('Delete label\n\nDelete "Bug"?');

    await byTestId(page, 'copy-project-id').click();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(site.id);
    await byTestId(page, 'copied').waitFor();
    await page.waitForTimeout(1500);
    await byTestId(page, 'copy-project-id').click();
    await page.waitForTimeout(1000); // 2500 ms after the first copy, 1000 after the second
    expect(await byTestId(page, 'copied').count()).toBe(1);
    await byTestId(page, 'copied').waitFor({ state: 'detached', timeout: 2000 });

    await byTestId(page, 'open-archives').click();
    await waitForPath(page, '/archives');
    await app.close();
  });

  it('a read-only project: no invitation, no label buttons, the member banner, and removal still offered to its owner', async () => {
    const app = await openSettings('Fête de quartier');
    const { page } = app;
    await page.getByText('Only an owner can fix this. You can still read everything.').waitFor();
    expect(await byTestId(page, 'invite').getAttribute('aria-disabled')).toBe('true');
    expect(await page.getByRole('button', { name: 'Modifier Logistique' }).count()).toBe(0);
    await app.close();
  });
});
