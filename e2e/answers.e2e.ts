// Answers that are no answer of the server, as the page meets them: an HTML page with a success status, and
// a token refresh that takes seconds.
import { describe, expect, it } from 'vitest';
import * as control from '../testing/standin/control';
import { base, boardFile, projectRecord, requests } from './board-helpers';
import { lastRequestSeq, settled, shownText, useE2e, waitForRequest } from './support/fixture';

const e2e = useE2e();
const PERSO = 'Personnel';
const file = boardFile({ browser: false, clearFaults: 'afterEach' });

const openBoard = () =>
  e2e.open({
    signedIn: file.w.session,
    path: '/tasks',
    shell: true,
    storage: { 'orvel-project': projectRecord(file.w.project(PERSO)) },
  });

const toastText = (app: Awaited<ReturnType<typeof openBoard>>) => shownText(app.page.getByTestId('toast-banner'));

describe('an HTML page with status 200', () => {
  it.each([
    { name: 'once', times: 1 },
    { name: 'on every request', times: -1 },
  ])('$name, on a load: one request, not asked again, no network toast, the load failure said', async ({ times }) => {
    const labels = `/api/projects/${file.w.project(PERSO).id}/labels`;
    await control.addFault(base, { method: 'GET', path: labels, status: 200, html: true, times });
    const app = await openBoard();
    await waitForRequest((r) => r.method === 'GET' && r.pathname === labels);
    await app.page.getByTestId('toast-banner').getByText('Loading failed').waitFor({ timeout: 30000 });
    // Past the first wait between attempts: a repeat would have been sent by now.
    await app.page.waitForTimeout(2500);
    await settled(app.page);
    expect(await requests({ method: 'GET', path: labels })).toHaveLength(1);
    expect(await toastText(app)).not.toBe('Erreur réseau, réessaie');
    await app.close();
  });
});

describe('a slow token refresh', () => {
  it('answered after 6 s keeps the session: the board loads with the new token', async () => {
    await control.expireTokens(base, (file.w.session.user as { email: string }).email);
    await control.addFault(base, { method: 'POST', path: '/api/auth/refresh', delayMs: 6000, times: 1 });
    const before = await lastRequestSeq();
    const app = await openBoard();
    const refresh = await waitForRequest((r) => r.method === 'POST' && r.pathname === '/api/auth/refresh', { sinceSeq: before });
    // A request carrying the rotated token, after the refresh.
    await waitForRequest(
      (r) => r.seq > refresh.seq && r.pathname.startsWith('/api/') && r.authorization !== `Bearer ${control.fingerprint(file.w.session.token)}` && r.status === 200,
      { sinceSeq: refresh.seq, timeout: 20000 },
    );
    await app.page.waitForSelector('[data-testid="board-pages"]', { timeout: 20000 });
    await settled(app.page);
    expect(new URL(app.page.url()).pathname).toBe('/tasks');
    const state = JSON.parse((await app.page.evaluate(() => localStorage.getItem('orvel-auth')))!).state;
    expect(state.token).toBeTruthy();
    expect(state.token).not.toBe(file.w.session.token);
    expect(await toastText(app)).not.toBe('Session expirée, reconnecte-toi');
    await app.close();
  });
});
