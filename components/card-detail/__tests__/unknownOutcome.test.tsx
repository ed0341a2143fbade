import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('@expo/vector-icons', () => ({
  Feather: ({ name }: { name: string }) => <span data-icon={name} />,
  Ionicons: ({ name }: { name: string }) => <span data-icon={name} />,
  MaterialCommunityIcons: ({ name }: { name: string }) => <span data-icon={name} />,
}));

import i18n from '../../../i18n';
import { detailOf, fakeServer, mountSheet, PROJECT, serveCard, summary, type FakeServer } from './sheetHarness';

let server: FakeServer;
beforeEach(async () => {
  await i18n.changeLanguage('en');
  server = fakeServer();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } });
const enter = (el: HTMLElement) => fireEvent.keyDown(el, { key: 'Enter', code: 'Enter' });
const count = (method: string, path: string) => server.sent.filter((s) => s.method === method && s.path === path).length;

// Each write here hangs past the call function's 5 s limit: its outcome is unknown.
describe('a create whose outcome is unknown', () => {
  it('keeps the typed label name when the reloaded project labels do not show it', async () => {
    serveCard(server, 'a');
    server.on('POST', `/api/projects/${PROJECT}/labels`, { hang: true });
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(screen.getByTestId('card-title').textContent).toBe('Detail a'));
    fireEvent.click(screen.getByLabelText('Add a label'));
    fireEvent.click(screen.getByText('+ New label'));
    const field = screen.getByPlaceholderText('Label name...') as HTMLInputElement;
    type(field, 'Jardin');
    enter(field);
    await waitFor(() => expect(count('POST', `/api/projects/${PROJECT}/labels`)).toBe(1));
    expect(screen.getByRole('button', { name: 'Create' }).getAttribute('aria-busy')).toBe('true');
    // The reload of the project's labels follows the time-out.
    await waitFor(() => expect(count('GET', `/api/projects/${PROJECT}/labels`)).toBe(2), { timeout: 8000 });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Create' }).getAttribute('aria-busy')).toBeNull());
    expect((screen.getByPlaceholderText('Label name...') as HTMLInputElement).value).toBe('Jardin');
    expect(count('POST', `/api/projects/${PROJECT}/labels`)).toBe(1);
    expect(s.updates).toEqual([]);
  }, 15000);

  it('clears the new item and reports the counts when the reloaded card shows the item', async () => {
    const list = { id: 'cl1', title: 'Courses', items: [] as any[] };
    serveCard(server, 'a', { checklists: [list] });
    server.on('POST', '/api/checklists/cl1/items', () => {
      // The server makes the item, but its answer never arrives in time.
      server.on('GET', '/api/cards/a', { json: detailOf('a', { checklists: [{ ...list, items: [{ id: 'i1', text: 'Pain', is_done: 0 }] }] }) });
      return { hang: true };
    });
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(screen.getByTestId('card-title').textContent).toBe('Detail a'));
    fireEvent.click(screen.getByText('+ Item'));
    const field = screen.getByPlaceholderText('New item...') as HTMLInputElement;
    type(field, 'Pain');
    enter(field);
    await waitFor(() => expect(count('GET', '/api/cards/a')).toBe(2), { timeout: 8000 });
    await waitFor(() => expect(screen.getByRole('checkbox', { name: 'Pain' })).toBeTruthy());
    await waitFor(() => expect((screen.getByPlaceholderText('New item...') as HTMLInputElement).value).toBe(''));
    expect(count('POST', '/api/checklists/cl1/items')).toBe(1);
    expect(s.updates.at(-1)).toMatchObject({ id: 'a', checklist_total: 1, checklist_done: 0 });
  }, 15000);
});

describe('a write to the card itself', () => {
  it('sets the stopwatch up from the card read back after a 502, as from an answer, and tells the host', async () => {
    serveCard(server, 'a', { stopwatch_total: 0 });
    server.on('POST', '/api/cards/a/stopwatch/start', () => {
      // The server starts it, and its answer is a 502.
      server.on('GET', '/api/cards/a', { json: detailOf('a', { stopwatch_started_at: Date.now() - 60_000, stopwatch_total: 0 }) });
      return { status: 502, text: 'bad gateway' };
    });
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(screen.getByTestId('card-title').textContent).toBe('Detail a'));
    fireEvent.click(screen.getByTestId('sheet-stopwatch'));
    await waitFor(() => expect(screen.getByTestId('sheet-stopwatch').getAttribute('aria-label')).toMatch(/^01:0\d, stop stopwatch$/));
    expect(count('POST', '/api/cards/a/stopwatch/start')).toBe(1);
    expect(s.updates.at(-1)).toMatchObject({ id: 'a', stopwatch_started_at: expect.any(Number) });
  });

  it('keeps the title editor open with what was typed while the save was on its way, and sends that next', async () => {
    serveCard(server, 'a');
    server.on('PATCH', '/api/cards/a', (body) => ({ json: detailOf('a', body), delayMs: -1 }));
    mountSheet(summary('a'));
    await waitFor(() => expect(screen.getByTestId('card-title').textContent).toBe('Detail a'));
    fireEvent.click(screen.getByTestId('card-title'));
    const field = screen.getByTestId('title-field') as HTMLTextAreaElement;
    type(field, 'Réunion lundi');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(count('PATCH', '/api/cards/a')).toBe(1));
    type(field, 'Réunion lundi 9h');
    server.release();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save' }).getAttribute('aria-busy')).toBeNull());
    expect((screen.getByTestId('title-field') as HTMLTextAreaElement).value).toBe('Réunion lundi 9h');
    server.on('PATCH', '/api/cards/a', (body) => ({ json: detailOf('a', body) }));
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByTestId('title-field')).toBeNull());
    expect(server.writes().map((w) => (w.body as any).title)).toEqual(['Réunion lundi', 'Réunion lundi 9h']);
    expect(screen.getByTestId('card-title').textContent).toBe('Réunion lundi 9h');
  });
});
