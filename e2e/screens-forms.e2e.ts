// Enter in the sheet forms as on a desktop: in a one-line field it moves on, in the last one it submits;
// in a field of several lines it adds a line and Control+Enter submits. Chromium against the stand-in.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { fingerprint } from '../testing/standin/control';
import { BOB } from './support/browser';
import { byTestId, clearRequests, freshDemo, openAs, projectNamed, requests, waitForRequests, type Opened } from './projects-helpers';
import { boardFile } from './board-helpers';

const file = boardFile<control.StandinState, Opened>({ world: freshDemo });

async function openEditSheet(): Promise<{ page: Page; id: string }> {
  const perso = projectNamed(file.w, 'Personnel');
  file.app = await openAs(file.b.browser, '/projects', { current: perso });
  const { page, dialogs } = file.app;
  await page.waitForSelector('[data-testid="projects-list"]', { timeout: 15000 });
  // The owner's actions: the first choice is Edit.
  dialogs.answer(true);
  await byTestId(page, `edit-${perso.id}`).click();
  await page.waitForSelector('[data-testid="edit-sheet"]');
  await clearRequests();
  return { page, id: perso.id };
}

describe('Enter in the sheet forms', () => {
  it('Edit project: Enter in the name saves', async () => {
    const { page, id } = await openEditSheet();
    await byTestId(page, 'edit-name').fill('Maison');
    await byTestId(page, 'edit-name').press('Enter');
    expect((await waitForRequests('PATCH', `/api/projects/${id}`))[0].json).toEqual({ name: 'Maison', description: 'Mes affaires à moi' });
    await byTestId(page, 'edit-sheet').waitFor({ state: 'detached' });
  }, 60000);

  it('Edit project: Enter in the description adds a line, Control+Enter saves', async () => {
    const { page, id } = await openEditSheet();
    const description = byTestId(page, 'edit-description');
    await description.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('et la maison');
    expect(await description.inputValue()).toBe('Mes affaires à moi\net la maison');
    await page.waitForTimeout(300);
    expect(await requests({ method: 'PATCH', path: `/api/projects/${id}` })).toHaveLength(0);
    await page.keyboard.press('Control+Enter');
    expect((await waitForRequests('PATCH', `/api/projects/${id}`))[0].json).toEqual({ name: 'Personnel', description: 'Mes affaires à moi\net la maison' });
    await byTestId(page, 'edit-sheet').waitFor({ state: 'detached' });
  }, 60000);

  it('project invitation: Enter in the address adds the member', async () => {
    const perso = projectNamed(file.w, 'Personnel');
    const bob = file.w.users.find((u) => u.email === BOB)!.id;
    file.app = await openAs(file.b.browser, '/project-settings', { current: perso });
    const { page } = file.app;
    await page.waitForSelector('[data-testid^="member-"]', { timeout: 15000 });
    await byTestId(page, 'invite').click();
    await clearRequests();
    await byTestId(page, 'member-email').fill(BOB);
    await byTestId(page, 'member-email').press('Enter');
    expect((await waitForRequests('POST', `/api/projects/${perso.id}/members`))[0].json).toEqual({ userId: bob, role: 'editor' });
    await byTestId(page, 'add-sheet').waitFor({ state: 'detached' });
  }, 60000);

  it('New organisation: Enter in the name creates it; in the description Enter adds a line and Control+Enter creates', async () => {
    file.app = await openAs(file.b.browser, '/organisations');
    const { page } = file.app;
    await page.getByRole('button', { name: 'Atelier Orvel - owner' }).waitFor();
    await clearRequests();
    await byTestId(page, 'create-organisation').click();
    await byTestId(page, 'org-name').fill('Club');
    await byTestId(page, 'org-name').press('Enter');
    expect((await waitForRequests('POST', '/api/organisations'))[0].json).toEqual({ name: 'Club' });
    await byTestId(page, 'create-org-sheet').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Club - owner' }).waitFor();
    await clearRequests();
    await byTestId(page, 'create-organisation').click();
    await byTestId(page, 'org-name').fill('Cercle');
    await byTestId(page, 'org-description').click();
    await page.keyboard.type('Un');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Deux');
    await page.waitForTimeout(300);
    expect(await requests({ method: 'POST', path: '/api/organisations' })).toHaveLength(0);
    await page.keyboard.press('Control+Enter');
    expect((await waitForRequests('POST', '/api/organisations'))[0].json).toEqual({ name: 'Cercle', description: 'Un\nDeux' });
  }, 60000);

  it('password change: Enter in the current password moves on, Enter in the new one confirms', async () => {
    file.app = await openAs(file.b.browser, '/reglages/securite', { who: BOB });
    const { page } = file.app;
    await clearRequests();
    await page.getByLabel('Current password').fill('not-the-password');
    await page.getByLabel('Current password').press('Enter');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('New password');
    expect(await requests({ method: 'PATCH', path: '/api/users/me/password' })).toHaveLength(0);
    await page.keyboard.type('new-password-1');
    await page.keyboard.press('Enter');
    expect((await waitForRequests('PATCH', '/api/users/me/password'))[0].json).toEqual({
      currentPassword: fingerprint('not-the-password'),
      newPassword: fingerprint('new-password-1'),
    });
  }, 60000);
});
