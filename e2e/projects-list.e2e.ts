// The project list against the stand-in: groups, the star, create, edit and delete with their
// dialogs and refusal texts, and what the board shows after its project was renamed or deleted.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { ALICE, BOB, launchBrowser, sessionFor, waitForPath, type LaunchedBrowser } from './support/browser';
import { until } from './support/fixture';
import { standin } from './support/standin';
import { base, byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, storedProject, waitForRequests } from './projects-helpers';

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

async function openList(extra: Parameters<typeof openAs>[2] = {}) {
  const app = await openAs(b.browser, '/projects', extra);
  await app.page.waitForSelector('[data-testid="projects-list"]', { timeout: 15000 });
  return app;
}

const CHOOSE_EDIT = [true];
const CHOOSE_DELETE = [false, true];

describe('project list', () => {
  it('groups personal, shared and organisation projects, with the organisation heading and read-only mark', async () => {
    const perso = projectNamed(state, 'Personnel');
    const fete = projectNamed(state, 'Fête de quartier');
    const site = projectNamed(state, 'Site web');
    const org = state.organisations.find((o) => o.name === 'Atelier Orvel')!;
    const app = await openList({ current: site });
    const { page, dialogs } = app;
    expect(await byTestId(page, 'group-personal').innerText()).toBe('PERSONAL');
    expect(await byTestId(page, `project-personal-${perso.id}`).count()).toBe(1);
    expect(await byTestId(page, `project-shared-${fete.id}`).innerText()).toContain('Read-only project');
    expect(await byTestId(page, `org-heading-${org.id}`).innerText()).toBe('Atelier Orvel');
    expect(await page.getByRole('button', { name: 'Site web, selected' }).count()).toBe(1);
    // Alice is an editor of the shared project: no edit glyph, and a long press does nothing.
    expect(await byTestId(page, `edit-${fete.id}`).count()).toBe(0);
    const box = (await byTestId(page, `project-shared-${fete.id}`).boundingBox())!;
    await page.mouse.move(box.x + 300, box.y + 20);
    await page.mouse.down();
    await page.waitForTimeout(800);
    await page.mouse.up();
    expect(dialogs.seen).toEqual([]);
    await app.close();
  });

  it('the star sets and clears the preferred project at once', async () => {
    const perso = projectNamed(state, 'Personnel');
    const app = await openList();
    const { page } = app;
    await clearRequests();
    await byTestId(page, `star-${perso.id}`).click();
    await page.getByRole('button', { name: 'Remove from favorites' }).waitFor();
    await byTestId(page, `star-${perso.id}`).click();
    await page.getByRole('button', { name: 'Remove from favorites' }).waitFor({ state: 'detached' });
    const writes = await waitForRequests('PATCH', '/api/users/me/prefs', 2);
    expect(writes.map((r) => r.json)).toEqual([{ preferredProjectId: perso.id }, { preferredProjectId: '' }]);
    await app.close();
  });

  it('choosing a project makes it current and opens the board', async () => {
    const site = projectNamed(state, 'Site web');
    const app = await openList({ current: projectNamed(state, 'Personnel') });
    await byTestId(app.page, `project-organisations-${site.id}`).click();
    await waitForPath(app.page, '/tasks');
    expect(await storedProject(app.page)).toMatchObject({ currentProjectId: site.id, currentProjectName: 'Site web', currentProjectOwnerType: 'organisation' });
    await app.close();
  });

  it('creates: a blank name is refused in the sheet, an organisation is offered only to its owners and admins, a refusal shows its message', async () => {
    const org = state.organisations.find((o) => o.name === 'Atelier Orvel')!;
    // Bob owns his association and is a plain member of the workshop: the workshop is not offered.
    const asso = state.organisations.find((o) => o.name === 'Association du quartier')!;
    const bob = await openList({ who: BOB });
    await byTestId(bob.page, 'create-project').click();
    await bob.page.waitForSelector('[data-testid="create-sheet"]');
    const offered = await bob.page.$$eval('[data-testid^="org-option-"]', (els) => els.map((e) => e.getAttribute('data-testid')));
    expect(offered).toEqual(['org-option-personal', `org-option-${asso.id}`]);
    await bob.close();

    const app = await openList();
    const { page } = app;
    await clearRequests();
    await byTestId(page, 'create-project').click();
    await byTestId(page, 'create-name').fill('   ');
    await byTestId(page, 'create-submit').click();
    expect(await byTestId(page, 'create-error').innerText()).toBe('Name required');
    await byTestId(page, 'create-name').fill('  Refus  ');
    await control.addFault(base, { method: 'POST', path: '/api/projects', status: 403, body: '{"error":"membership_required"}' });
    await byTestId(page, 'create-submit').click();
    await page.getByText('This feature is reserved for Marrowvale members.').first().waitFor();
    expect(await byTestId(page, 'create-error').innerText()).toBe('This feature is reserved for Marrowvale members.');
    expect(await byTestId(page, 'create-name').inputValue()).toBe('  Refus  ');
    await byTestId(page, `org-option-${org.id}`).click();
    await byTestId(page, 'create-description').fill('  Pour l’équipe ');
    await byTestId(page, 'create-submit').click();
    await byTestId(page, 'create-sheet').waitFor({ state: 'detached' });
    const posts = await requests({ method: 'POST', path: '/api/projects' });
    expect(posts.map((r) => r.json)).toEqual([
      { name: 'Refus' },
      { name: 'Refus', description: 'Pour l’équipe', orgId: org.id },
    ]);
    await page.getByText('Refus', { exact: true }).waitFor();
    await app.close();
  });

  it('renaming the current project renames the board\'s project too, and an emptied description is left out', async () => {
    const perso = projectNamed(state, 'Personnel');
    const app = await openList({ current: perso });
    const { page, dialogs } = app;
    dialogs.answer(...CHOOSE_EDIT);
    await byTestId(page, `edit-${perso.id}`).click();
    await page.waitForSelector('[data-testid="edit-sheet"]');
    expect(dialogs.seen[0].message).toBe('Personnel\n\nActions\n\nEdit ?\n\n(Annuler pour voir les autres options)');
    expect(await byTestId(page, 'edit-description').inputValue()).toBe('Mes affaires à moi');
    await byTestId(page, 'edit-name').fill(' Maison ');
    await byTestId(page, 'edit-description').fill('');
    await byTestId(page, 'edit-submit').click();
    await byTestId(page, 'edit-sheet').waitFor({ state: 'detached' });
    const patch = await waitForRequests('PATCH', `/api/projects/${perso.id}`);
    expect(patch[0].json).toEqual({ name: 'Maison' });
    expect(await storedProject(page)).toMatchObject({ currentProjectId: perso.id, currentProjectName: 'Maison' });
    await page.getByRole('button', { name: 'Maison, selected' }).waitFor();
    await app.close();
  });

  it('a rename answered after the user typed more keeps the sheet open with the newer name, and Save sends it', async () => {
    const perso = projectNamed(state, 'Personnel');
    const app = await openList({ current: perso });
    const { page, dialogs } = app;
    dialogs.answer(...CHOOSE_EDIT);
    await byTestId(page, `edit-${perso.id}`).click();
    await page.waitForSelector('[data-testid="edit-sheet"]');
    await clearRequests();
    await control.addFault(base, { method: 'PATCH', path: `/api/projects/${perso.id}`, delayMs: 4000 });
    const name = byTestId(page, 'edit-name');
    await name.fill('Maison');
    await byTestId(page, 'edit-submit').click();
    await waitForRequests('PATCH', `/api/projects/${perso.id}`);
    await name.press('End');
    await name.pressSequentially(' neuve');
    const named = async () => (await control.state(base)).projects.find((p) => p.id === perso.id)?.name;
    // The typing must land while the first write is still held, or the case is not the one meant.
    expect(await named()).toBe('Personnel');
    await until('the first rename made', async () => (await named()) === 'Maison', 15000);
    // The list behind the open sheet is out of the accessibility tree while the sheet is up.
    await page.getByRole('button', { name: 'Maison, selected', includeHidden: true }).waitFor();
    expect(await byTestId(page, 'edit-sheet').count()).toBe(1);
    expect(await name.inputValue()).toBe('Maison neuve');
    await byTestId(page, 'edit-submit').click();
    await byTestId(page, 'edit-sheet').waitFor({ state: 'detached' });
    const patches = await waitForRequests('PATCH', `/api/projects/${perso.id}`, 2);
    expect(patches.map((r) => (r.json as { name: string }).name)).toEqual(['Maison', 'Maison neuve']);
    await page.getByRole('button', { name: 'Maison neuve, selected' }).waitFor();
    await app.close();
  });

  it('deleting the current and preferred project: the board goes to another project and the preference is cleared', async () => {
    const perso = projectNamed(state, 'Personnel');
    const site = projectNamed(state, 'Site web');
    const alice = await sessionFor(ALICE);
    await standin.setPrefs(alice.token, { preferredProjectId: perso.id });
    const app = await openList({ who: alice, current: perso });
    const { page, dialogs } = app;
    await clearRequests();
    // A refused deletion is said once, by the call function's toast, and changes nothing.
    await control.addFault(base, { method: 'DELETE', path: `/api/projects/${perso.id}`, status: 403, body: '{}' });
    dialogs.answer(...CHOOSE_DELETE, true);
    await byTestId(page, `edit-${perso.id}`).click();
    await waitForRequests('DELETE', `/api/projects/${perso.id}`);
    await page.getByTestId('toast-banner').getByText('Accès refusé').waitFor();
    await page.waitForTimeout(300);
    expect(dialogs.seen.at(-1)?.message).toBe('Delete\n\nDelete "Personnel" permanently?');
    expect(await storedProject(page)).toMatchObject({ currentProjectId: perso.id });

    dialogs.answer(...CHOOSE_DELETE, true);
    await byTestId(page, `edit-${perso.id}`).click();
    await waitForRequests('DELETE', `/api/projects/${perso.id}`, 2);
    await page.waitForFunction((id) => !JSON.parse(localStorage.getItem('orvel-project') || '{}').state?.currentProjectId?.includes(id), perso.id);
    expect(await storedProject(page)).toMatchObject({ currentProjectId: site.id, currentProjectName: 'Site web' });
    const prefs = await waitForRequests('PATCH', '/api/users/me/prefs');
    expect(prefs[0].json).toEqual({ preferredProjectId: '' });
    expect(dialogs.seen.some((d) => d.message === 'Delete\n\nDelete "Personnel" permanently?')).toBe(true);
    await byTestId(page, `project-personal-${perso.id}`).waitFor({ state: 'detached' });
    // The board shows the project chosen for it, and never asks for the deleted one again.
    await clearRequests();
    await page.goto(new URL(page.url()).origin + '/tasks');
    await page.waitForSelector('[data-testid="board-pages"]', { timeout: 15000 });
    await waitForRequests('GET', `/api/projects/${site.id}`);
    expect((await requests({ method: 'GET', path: `/api/projects/${perso.id}*` })).length).toBe(0);
    await app.close();
  });
});
