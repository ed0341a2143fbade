// The card sheet's lower half against the stand-in: attachments, the cover, comments, the activity log.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import * as control from '../testing/standin/control';
import { asAlice, base, boardFile, clearRequests, openBoard, openCardTile, requests, waitForRequest } from './board-helpers';

const file = boardFile();
const SHOTS = process.env.CARDS_SHOTS_DIR;

const PERSO = 'Personnel';
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGNYwMAARAwQCgAUDgKB1JS+sAAAAABJRU5ErkJggg==', 'base64');
const PDF = Buffer.from('%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n');

// Records the page's object addresses: when each was made and released.
const WATCH_URLS = `
(function () {
  var made = [], released = [];
  var create = URL.createObjectURL.bind(URL), revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = function (b) { var u = create(b); made.push({ url: u, at: performance.now(), type: b && b.type }); return u; };
  URL.revokeObjectURL = function (u) { released.push({ url: u, at: performance.now() }); return revoke(u); };
  window.__urls = { made: made, released: released };
})();`;

async function shot(page: Page, name: string) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

async function cardByTitle(title: string): Promise<any> {
  for (const c of file.w.project(PERSO).columns) {
    const hit = (await asAlice(file.w, 'GET', `/api/columns/${c.id}/cards`)).find((k: any) => k.title === title);
    if (hit) return hit;
  }
  throw new Error('no card ' + title);
}

async function openSheet(title: string, initScript?: string): Promise<Page> {
  // The script goes in before the first load: a second start would read the feed again and show its new note.
  file.app = await openBoard(file.b.browser, file.w, PERSO, { initScript });
  await openCardTile(file.app.page, title);
  return file.app.page;
}

async function upload(page: Page, name: string, mimeType: string, buffer: Buffer) {
  await clearRequests();
  await page.getByTestId('attachment-input').setInputFiles({ name, mimeType, buffer });
  const post = await waitForRequest('POST', '/api/cards/*/attachments');
  await page.waitForFunction((n) => Array.from(document.querySelectorAll('[data-testid="card-attachments"] [dir="auto"]')).some((e) => (e as HTMLElement).innerText === n), name);
  return post;
}

function dialogs(page: Page): string[] {
  const seen: string[] = [];
  page.on('dialog', (d) => {
    seen.push(d.message());
    void d.accept();
  });
  return seen;
}

describe('attachments and the cover', () => {
  it('uploads a PNG, makes it the cover of the sheet and the tile, and removing it clears both', async () => {
    const card = await cardByTitle('Appeler le plombier');
    const page = await openSheet('Appeler le plombier');
    expect(await page.getByText('No attachments').count()).toBe(1);
    const post = await upload(page, 'photo.png', 'image/png', PNG);
    expect(post.contentType).toMatch(/^multipart\/form-data/);
    const detail = await asAlice(file.w, 'GET', `/api/cards/${card.id}`);
    const a = detail.attachments.find((x: any) => x.filename === 'photo.png');
    expect(a.mime_type).toBe('image/png');
    await page.getByText('ATTACHMENTS (1)').waitFor();

    await clearRequests();
    await page.getByTestId('cover-toggle-' + a.id).click();
    const patch = await waitForRequest('PATCH', `/api/cards/${card.id}`);
    expect(patch.json).toEqual({ cover_attachment_id: a.id });
    await page.getByTestId('card-cover').locator('img').waitFor({ state: 'attached' });
    await shot(page, 'sheet-cover');
    await page.getByTestId('card-close').click();
    await page.getByTestId('tile-' + card.id).locator('img').waitFor({ state: 'attached' });

    await openCardTile(page, 'Appeler le plombier');
    await clearRequests();
    await page.getByRole('button', { name: 'Remove cover' }).click();
    expect((await waitForRequest('PATCH', `/api/cards/${card.id}`)).json).toEqual({ cover_attachment_id: null });
    await page.getByTestId('card-cover').waitFor({ state: 'detached' });
    await page.getByTestId('card-close').click();
    await page.waitForFunction((id) => !document.querySelector(`[data-testid="tile-${id}"] img`), card.id);
  });

  it('deleting the cover attachment clears the cover on the sheet and on the tile', async () => {
    const card = await cardByTitle("Payer la facture d'électricité");
    const page = await openSheet("Payer la facture d'électricité");
    await page.getByTestId('card-cover').waitFor();
    const seen = dialogs(page);
    await clearRequests();
    await page.getByRole('button', { name: 'Delete facture.png' }).click();
    await waitForRequest('DELETE', '/api/attachments/*');
    expect(seen).toEqual(['Delete\n\nDelete this attachment?']);
    await page.getByTestId('card-cover').waitFor({ state: 'detached' });
    await page.getByText('No attachments').waitFor();
    await page.getByTestId('card-close').click();
    await page.waitForFunction((id) => !document.querySelector(`[data-testid="tile-${id}"] img`), card.id);
    // No request for the removed image afterwards.
    await page.waitForTimeout(300);
    const after = await requests({ method: 'GET', path: '/api/attachments/*/download' });
    expect(after.length).toBe(0);
  });

  it('an upper-case MP3 sent as octet-stream is audio: its chip shows the notice, its download button downloads', async () => {
    const page = await openSheet('Réorganiser le garage');
    const post = await upload(page, 'SONG.MP3', 'application/octet-stream', Buffer.from('ID3 fake audio'));
    expect(post.contentType).toMatch(/^multipart/);
    await page.getByTestId('glyph-audio').waitFor();
    const seen = dialogs(page);
    await clearRequests();
    await page.getByRole('button', { name: 'Play SONG.MP3' }).click();
    await page.waitForTimeout(300);
    expect(seen).toEqual(['Audio\n\nAudio playback is not available in this version.']);
    expect((await requests({ path: '/api/attachments/*/download' })).length).toBe(0);
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download SONG.MP3' }).click()]);
    expect(download.suggestedFilename()).toBe('SONG.MP3');
    const fetched = await waitForRequest('GET', '/api/attachments/*/download');
    expect(fetched.authorization).toBe('Bearer ' + control.fingerprint(file.w.session.token));
  });

  it('a PDF shows the document glyph and its size, downloads byte for byte, and its address is released after 10 s', async () => {
    const page = await openSheet('Réorganiser le garage', WATCH_URLS);
    await upload(page, 'notes.pdf', 'application/pdf', PDF);
    await page.getByTestId('glyph-document').waitFor();
    await page.getByText('0 Ko').waitFor();
    await shot(page, 'sheet-attachments');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download notes.pdf' }).first().click()]);
    expect(download.suggestedFilename()).toBe('notes.pdf');
    const path = await download.path();
    const { readFileSync } = await import('node:fs');
    expect(readFileSync(path!).equals(PDF)).toBe(true);
    const urls = await page.evaluate(() => (window as any).__urls);
    const made = urls.made.find((m: any) => m.type === 'application/pdf');
    expect(urls.released.some((r: any) => r.url === made.url)).toBe(false);
    await page.waitForFunction((u) => (window as any).__urls.released.some((r: any) => r.url === u), made.url, { timeout: 13000 });
    const released = (await page.evaluate(() => (window as any).__urls.released)).find((r: any) => r.url === made.url);
    expect(released.at - made.at).toBeGreaterThanOrEqual(9900);
  });

  it('a video plays in its viewer, and its address is released when the viewer closes', async () => {
    const page = await openSheet('Réorganiser le garage', WATCH_URLS);
    await upload(page, 'clip.webm', 'video/webm', Buffer.from('not really a video'));
    await page.getByRole('button', { name: 'Play video clip.webm' }).click();
    await page.getByTestId('video-viewer').waitFor();
    const src = await page.getByTestId('video-preview').getAttribute('src');
    expect(await page.getByTestId('video-preview').evaluate((v) => (v as HTMLVideoElement).autoplay)).toBe(true);
    await shot(page, 'sheet-video');
    await page.getByTestId('viewer-close').click();
    await page.getByTestId('video-viewer').waitFor({ state: 'detached' });
    await page.waitForFunction((u) => (window as any).__urls.released.some((r: any) => r.url === u), src);
  });

  it('the image viewer downloads with its fixed button', async () => {
    const page = await openSheet("Payer la facture d'électricité");
    await page.getByRole('button', { name: 'View image facture.png' }).click();
    await page.getByTestId('image-viewer').waitFor();
    expect(await page.getByTestId('viewer-download').innerText()).toBe('⬇ Télécharger');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('viewer-download').click()]);
    expect(download.suggestedFilename()).toBe('facture.png');
    await shot(page, 'sheet-image-viewer');
  });
});

describe('comments and activity', () => {
  it('adds, edits and deletes a comment, sending the trimmed text', async () => {
    const card = await cardByTitle('Appeler le plombier');
    const page = await openSheet('Appeler le plombier');
    await clearRequests();
    await page.getByTestId('comment-draft').fill('  Premier passage  ');
    await page.getByTestId('comment-send').click();
    expect((await waitForRequest('POST', `/api/cards/${card.id}/comments`)).json).toEqual({ content: 'Premier passage' });
    await page.getByText('Premier passage', { exact: true }).waitFor();
    expect(await page.getByTestId('comment-draft').inputValue()).toBe('');
    await page.getByText('COMMENTS (1)').waitFor();
    expect(await page.getByTestId('card-comments').innerText()).toMatch(/Alice Martin\s+\d+ [a-zéû.]+,? \d\d:\d\d/);

    await page.getByRole('button', { name: 'Edit comment' }).click();
    await page.getByTestId('comment-edit-field').fill(' Deuxième passage ');
    await page.getByTestId('comment-save').click();
    expect((await waitForRequest('PATCH', '/api/comments/*')).json).toEqual({ content: 'Deuxième passage' });
    await page.getByText('Deuxième passage', { exact: true }).waitFor();
    await shot(page, 'sheet-comments');

    const seen = dialogs(page);
    await page.getByRole('button', { name: 'Delete comment' }).click();
    await waitForRequest('DELETE', '/api/comments/*');
    expect(seen).toEqual(['Delete\n\nDelete this comment?']);
    await page.getByText('Deuxième passage', { exact: true }).waitFor({ state: 'detached' });
    expect(await asAlice(file.w, 'GET', `/api/cards/${card.id}/comments`)).toEqual([]);
  });

  it('a failed edit keeps the editor open with "Could not save"; a comment answer that is no record is not added', async () => {
    const page = await openSheet("Préparer la réunion d'équipe");
    await control.addFault(base, { method: 'PATCH', path: '/api/comments/*', status: 400, body: 'non' });
    await page.getByRole('button', { name: 'Edit comment' }).click();
    await page.getByTestId('comment-edit-field').fill('Changé');
    await page.getByTestId('comment-save').click();
    await page.getByText('Could not save').waitFor();
    expect(await page.getByTestId('comment-edit-field').count()).toBe(1);

    await control.addFault(base, { method: 'POST', path: '/api/cards/*/comments', status: 204 });
    await page.getByTestId('comment-draft').fill('Perdu ?');
    await page.getByTestId('comment-send').click();
    await waitForRequest('POST', '/api/cards/*/comments');
    await page.waitForTimeout(400);
    expect(await page.getByTestId('card-comments').locator('[data-testid^="comment-cm"]').count()).toBe(1);
    expect(await page.getByTestId('comment-draft').inputValue()).toBe('Perdu ?');
    expect(file.app!.errors.filter((e) => /Cannot read properties of null/.test(e))).toEqual([]);
  });

  it('the activity log starts collapsed and expands; a card without entries has none', async () => {
    const page = await openSheet("Préparer la réunion d'équipe");
    const toggle = page.getByTestId('activity-toggle');
    await toggle.waitFor();
    expect(await toggle.getAttribute('aria-expanded')).toBe('false');
    expect(await page.getByTestId('activity-row').count()).toBe(0);
    await toggle.click();
    await page.getByTestId('activity-row').first().waitFor();
    const lines = await page.getByTestId('activity-row').allInnerTexts();
    expect(lines.some((l) => l.includes('Alice Martin added "ordre-du-jour.txt"'))).toBe(true);
    expect(lines.some((l) => l.includes('Alice Martin created the checklist "Ordre du jour"'))).toBe(true);
    await shot(page, 'sheet-activity');
    // Another card opens collapsed again.
    await page.getByTestId('card-close').click();
    // The closed sheet fades out first: the next one is read only once the first is gone.
    await page.getByTestId('card-detail').waitFor({ state: 'detached', timeout: 30000 });
    await openCardTile(page, "Préparer la réunion d'équipe");
    expect(await page.getByTestId('activity-toggle').getAttribute('aria-expanded')).toBe('false');
  });
});
