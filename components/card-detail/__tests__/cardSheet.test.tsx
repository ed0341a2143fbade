import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('@expo/vector-icons', () => ({
  Feather: ({ name }: { name: string }) => <span data-icon={name} />,
  Ionicons: ({ name }: { name: string }) => <span data-icon={name} />,
  MaterialCommunityIcons: ({ name }: { name: string }) => <span data-icon={name} />,
}));

// Counts the renders of one section of the sheet, to tell the field's own renders from the sheet's.
const sheetRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../DueDateSection', async (importOriginal) => {
  const real = await importOriginal<typeof import('../DueDateSection')>();
  return { ...real, DueDateSection: (p: Parameters<typeof real.DueDateSection>[0]) => (sheetRenders.count++, real.DueDateSection(p)) };
});

import i18n from '../../../i18n';
import { fakeServer, mountSheet, PROJECT, serveCard, summary, type FakeServer } from './sheetHarness';

let server: FakeServer;
beforeEach(async () => {
  await i18n.changeLanguage('en');
  server = fakeServer();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const titleOf = (root: HTMLElement) => root.querySelector('[data-testid="card-title"]')?.textContent;
const OPENING = (id: string) => [`/api/cards/${id}`, `/api/cards/${id}/comments`, `/api/cards/${id}/activities`, `/api/projects/${PROJECT}/labels`, `/api/projects/${PROJECT}`];

describe('loading the sheet', () => {
  it('loads the card and its project once per opening, again after closing and reopening', async () => {
    serveCard(server, 'a');
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(titleOf(s.view.container)).toBe('Detail a'));
    expect(server.gets()).toEqual(OPENING('a'));
    s.show(null);
    expect(s.view.container.querySelector('[data-testid="card-detail"]')).toBeNull();
    // Reopening starts from the summary again and loads everything afresh.
    server.on('GET', '/api/cards/a', { json: { ...summary('a'), title: 'Renamed', labels: [], members: [], checklists: [] }, delayMs: -1 });
    s.show(summary('a'));
    expect(titleOf(s.view.container)).toBe('Card a');
    await waitFor(() => expect(server.gets()).toEqual([...OPENING('a'), ...OPENING('a')]));
    act(() => server.release());
    await waitFor(() => expect(titleOf(s.view.container)).toBe('Renamed'));
  });

  it('drops a late answer for a card that is no longer shown', async () => {
    serveCard(server, 'a');
    serveCard(server, 'b');
    server.on('GET', '/api/cards/a', { json: { ...summary('a'), title: 'Late a', labels: [], members: [], checklists: [] }, delayMs: -1 });
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(server.gets()).toHaveLength(5));
    s.show(summary('b'));
    await waitFor(() => expect(titleOf(s.view.container)).toBe('Detail b'));
    act(() => server.release());
    await new Promise((r) => setTimeout(r, 20));
    expect(titleOf(s.view.container)).toBe('Detail b');
  });

  it('shows nothing of the detail when one of its three loads fails', async () => {
    serveCard(server, 'a');
    server.on('GET', '/api/cards/a/activities', { status: 403, text: '' });
    const s = mountSheet(summary('a'));
    await waitFor(() => expect(server.gets()).toHaveLength(5));
    await new Promise((r) => setTimeout(r, 30));
    expect(titleOf(s.view.container)).toBe('Card a');
    expect(s.view.container.querySelector('[role="progressbar"]')).toBeNull();
  });
});

describe('typing in the title or description editor', () => {
  const refusesUnload = () => {
    const e = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  };

  it.each([
    { editor: 'title', opener: 'card-title', field: 'title-field', start: 'Detail a' },
    { editor: 'description', opener: 'description-box', field: 'description-field', start: 'Notes' },
  ])('the $editor renders none of the rest of the sheet, and holds the page only while its text differs', async ({ opener, field: id, start }) => {
    serveCard(server, 'a', { description: 'Notes' });
    mountSheet(summary('a'));
    await waitFor(() => expect(screen.getByTestId('card-title').textContent).toBe('Detail a'));
    fireEvent.click(screen.getByTestId(opener));
    const field = screen.getByTestId(id) as HTMLTextAreaElement;
    expect(field.value).toBe(start);
    const before = sheetRenders.count;
    for (const text of [start + '!', start + '!!', start]) {
      fireEvent.change(field, { target: { value: text } });
      await new Promise((r) => setTimeout(r, 0));
      expect(refusesUnload()).toBe(text !== start);
    }
    expect(sheetRenders.count).toBe(before);
    expect(field.value).toBe(start);
  });
});
