// A small fake server and a host for the card sheet: routes answer by method and path, each
// request is recorded, and an answer can be held back to arrive late.
import { act, render } from '@testing-library/react';
import { Animated } from 'react-native';
import { QueryClientProvider } from '@tanstack/react-query';
import { vi } from 'vitest';
import { makeQueryClient } from '../../../lib/queryClient';
import { useAuthStore } from '../../../stores/auth';
import type { Card } from '../../../lib/records';
import { CardDetail, type CardDetailProps } from '../CardDetail';

export const SERVER = 'http://srv.test';

export interface Sent {
  method: string;
  path: string;
  body: unknown;
}

type Reply = { status?: number; json?: unknown; text?: string; delayMs?: number; hang?: boolean; abortAfterMs?: number };
type Route = (body: any, sent: Sent) => Reply | undefined;

export function fakeServer() {
  const routes = new Map<string, Route>();
  const sent: Sent[] = [];
  const held: Array<() => void> = [];
  const on = (method: string, path: string, route: Route | Reply) =>
    routes.set(method + ' ' + path, typeof route === 'function' ? route : () => route);
  const fetchMock = vi.fn((url: string, init: RequestInit = {}) => {
    const path = String(url).slice(SERVER.length);
    const method = String(init.method ?? 'GET');
    const body = init.body === undefined ? undefined : JSON.parse(String(init.body));
    const s = { method, path, body };
    sent.push(s);
    const reply = routes.get(method + ' ' + path)?.(body, s) ?? { status: 404, text: 'no route' };
    return new Promise((resolve, reject) => {
      const signal = init.signal;
      const onAbort = () => reject(new DOMException('This operation was aborted', 'AbortError'));
      signal?.addEventListener('abort', onAbort);
      if (reply.hang) return;
      const deliver = () => {
        const status = reply.status ?? 200;
        const text = reply.text ?? (reply.json === undefined ? '' : JSON.stringify(reply.json));
        resolve({ status, ok: status >= 200 && status < 300, text: async () => text });
      };
      if (reply.delayMs === -1) held.push(deliver);
      else if (reply.delayMs) setTimeout(deliver, reply.delayMs);
      else deliver();
    });
  });
  vi.stubGlobal('fetch', fetchMock);
  return {
    on,
    sent,
    /** Lets every held-back answer arrive. */
    release: () => held.splice(0).forEach((d) => d()),
    gets: () => sent.filter((s) => s.method === 'GET').map((s) => s.path),
    writes: () => sent.filter((s) => s.method !== 'GET'),
  };
}

export type FakeServer = ReturnType<typeof fakeServer>;

export const PROJECT = 'p1';
export const COLUMNS = [
  { id: 'inbox', name: '', type: 'gtd_inbox' },
  { id: 'done', name: '', type: 'gtd_done' },
  { id: 'trash', name: '', type: 'gtd_trash' },
];

export function summary(id: string, title = 'Card ' + id): Card {
  return { id, title, description: null, column_id: 'inbox', due_date: null, cover_attachment_id: null, stopwatch_started_at: null, created_at: 0 } as Card;
}

export function detailOf(id: string, extra: Record<string, unknown> = {}) {
  return { ...summary(id, 'Detail ' + id), project_id: PROJECT, labels: [], members: [], checklists: [], ...extra };
}

/** Answers the five loads of an opening for card `id`. */
export function serveCard(server: FakeServer, id: string, extra: Record<string, unknown> = {}, project: Record<string, unknown> = {}) {
  server.on('GET', `/api/cards/${id}`, { json: detailOf(id, extra) });
  server.on('GET', `/api/cards/${id}/comments`, { json: [] });
  server.on('GET', `/api/cards/${id}/activities`, { json: [] });
  server.on('GET', `/api/projects/${PROJECT}/labels`, { json: [] });
  server.on('GET', `/api/projects/${PROJECT}`, { json: { id: PROJECT, name: 'P', columns: COLUMNS, members: [], ...project } });
}

export function mountSheet(first: Card | null, over: Partial<CardDetailProps> = {}) {
  // The sheet calls the server through the signed-in session.
  useAuthStore.setState({ serverUrl: SERVER, token: 'tok', user: { id: 'u1', name: 'Alice' } as any });
  const client = makeQueryClient();
  const updates: Array<Record<string, unknown>> = [];
  const props = (card: Card | null): CardDetailProps => ({
    card,
    expandAnim: new Animated.Value(1),
    token: 'tok',
    serverUrl: SERVER,
    projectId: PROJECT,
    insets: { top: 0, bottom: 0 },
    onClose: vi.fn(),
    onCardUpdated: (p) => void updates.push(p),
    onCardDeleted: vi.fn(),
    onNeedRefetch: vi.fn(),
    ...over,
  });
  const tree = (card: Card | null) => (
    <QueryClientProvider client={client}>
      <CardDetail {...props(card)} />
    </QueryClientProvider>
  );
  const view = render(tree(first));
  return {
    view,
    client,
    updates,
    show: (card: Card | null) => act(() => view.rerender(tree(card))),
  };
}
