// The card sheet's ways out over typed text (Close, another card, a bottom sheet's backdrop all ask the
// one question) and Control+Enter in the comment field, in Chromium against the stand-in.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { asAlice, boardFile, clearRequests, openBoard, openCardTile, projectStore, requests, waitForRequest } from './board-helpers';

const file = boardFile();
const SHOTS = process.env.SCREENS_SHOTS_DIR;

const PERSO = 'Personnel';
const MEETING = "Préparer la réunion d'équipe";
const PLUMBER = 'Appeler le plombier';
const QUESTION = 'Close without saving?\n\nText you have not saved will be lost.';
const TYPED = 'Pas encore envoyé';

async function cardByTitle(title: string): Promise<any> {
  for (const c of file.w.project(PERSO).columns) {
    const hit = (await asAlice(file.w, 'GET', `/api/columns/${c.id}/cards`)).find((k: any) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

/** The board with the card open; every dialog is recorded and answered with `answer()`'s value. */
async function openSheet(title: string) {
  file.app = await openBoard(file.b.browser, file.w, PERSO);
  const page = file.app.page;
  const seen: string[] = [];
  let accept = false;
  page.on('dialog', (d) => {
    seen.push(d.message());
    void (accept ? d.accept() : d.dismiss());
  });
  await openCardTile(page, title);
  return { page, seen, answer: (yes: boolean) => (accept = yes) };
}

async function until(what: string, test: () => Promise<boolean>, timeout = 8000): Promise<void> {
  const end = Date.now() + timeout;
  while (!(await test())) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const sheetTitle = (p: Page) => p.locator('[data-testid="card-detail"] [data-testid="card-title"], [data-testid="card-detail"] [data-testid="title-field"]').first();
const valueOf = (p: Page, selector: string) => p.locator(selector).first().inputValue();

/** A press where the sheet's Close button is drawn (over the labels sheet, that is its backdrop). */
async function pressClose(p: Page): Promise<void> {
  const box = (await p.getByTestId('card-close').boundingBox())!;
  await p.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const FAMILIES: Array<{ name: string; type: (p: Page) => Promise<void>; field: string }> = [
  {
    name: 'the title',
    type: async (p) => {
      await p.getByTestId('card-title').click();
      await p.getByTestId('title-field').fill(TYPED);
    },
    field: '[data-testid="title-field"]',
  },
  {
    name: 'the description',
    type: async (p) => {
      await p.getByTestId('description-box').click();
      await p.getByTestId('description-field').fill(TYPED);
    },
    field: '[data-testid="description-field"]',
  },
  { name: 'a comment', type: (p) => p.getByTestId('comment-draft').fill(TYPED), field: '[data-testid="comment-draft"]' },
  {
    name: 'a checklist item',
    type: async (p) => {
      await p.getByRole('button', { name: '+ Item', exact: true }).first().click();
      await p.getByPlaceholder('New item...').fill(TYPED);
    },
    field: '[placeholder="New item..."]',
  },
  {
    name: 'a label name',
    type: async (p) => {
      await p.getByRole('button', { name: 'Add a label', exact: true }).click();
      await p.getByText('+ New label', { exact: true }).click();
      await p.getByPlaceholder('Label name...').fill(TYPED);
    },
    field: '[placeholder="Label name..."]',
  },
];

describe('every way out of the sheet asks before dropping typed text', () => {
  it.each(FAMILIES.map((f) => [f.name, f] as const))('Close with text in %s asks, and staying keeps the text', async (name, family) => {
    const { page, seen } = await openSheet(MEETING);
    await family.type(page);
    await pressClose(page);
    await until('the question', async () => seen.length > 0, 5000);
    expect(seen).toEqual([QUESTION]);
    await page.waitForTimeout(300);
    expect(await page.getByTestId('card-detail').count()).toBe(1);
    expect(await valueOf(page, family.field)).toBe(TYPED);
    if (SHOTS && name === 'the description') await page.screenshot({ path: `${SHOTS}/close-kept-description-chromium.png` });
  }, 60000);

  it('Close without typed text closes at once; with text it closes once the user agrees', async () => {
    const { page, seen, answer } = await openSheet(MEETING);
    await page.getByTestId('card-close').click();
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    expect(seen).toEqual([]);
    await openCardTile(page, MEETING);
    await page.getByTestId('comment-draft').fill(TYPED);
    answer(true);
    await page.getByTestId('card-close').click();
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    expect(seen).toEqual([QUESTION]);
  }, 60000);

  it('another card opened over typed text waits on the question: declined, the sheet stays; agreed, it shows the other card', async () => {
    const plumber = await cardByTitle(PLUMBER);
    const { page, seen, answer } = await openSheet(MEETING);
    await page.getByTestId('description-box').click();
    await page.getByTestId('description-field').fill(TYPED);
    await projectStore(page, 'setPendingCard', plumber.id);
    await until('the question', async () => seen.length > 0, 5000);
    expect(seen).toEqual([QUESTION]);
    await page.waitForTimeout(500);
    expect(await sheetTitle(page).innerText()).toBe(MEETING);
    expect(await valueOf(page, '[data-testid="description-field"]')).toBe(TYPED);

    // Agreed: the other card replaces it.
    await page.getByTestId('comment-draft').fill(TYPED);
    answer(true);
    await page.getByTestId('card-close').click();
    await page.getByTestId('card-detail').waitFor({ state: 'detached' });
    await openCardTile(page, MEETING);
    await page.getByTestId('comment-draft').fill(TYPED);
    seen.length = 0;
    await projectStore(page, 'setPendingCard', plumber.id);
    await until('the other card', async () => (await sheetTitle(page).innerText().catch(() => '')) === PLUMBER, 5000);
    expect(seen).toEqual([QUESTION]);
    expect(await valueOf(page, '[data-testid="comment-draft"]')).toBe('');
  }, 60000);
});

describe('the comment field', () => {
  it('Enter adds a line, Control+Enter sends the comment', async () => {
    const card = await cardByTitle(MEETING);
    const { page } = await openSheet(MEETING);
    await clearRequests();
    const draft = page.getByTestId('comment-draft');
    await draft.click();
    await page.keyboard.type('Ligne une');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Ligne deux');
    expect(await draft.inputValue()).toBe('Ligne une\nLigne deux');
    await page.waitForTimeout(300);
    expect(await requests({ method: 'POST', path: `/api/cards/${card.id}/comments` })).toHaveLength(0);
    await page.keyboard.press('Control+Enter');
    expect((await waitForRequest('POST', `/api/cards/${card.id}/comments`)).json).toEqual({ content: 'Ligne une\nLigne deux' });
    await until('the draft cleared', async () => (await draft.inputValue()) === '');
    await page.getByText('Ligne une\nLigne deux', { exact: true }).waitFor();
  }, 60000);
});
