import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
vi.mock('@expo/vector-icons', () => ({
  Feather: ({ name }: { name: string }) => <span data-icon={name} />,
  Ionicons: ({ name }: { name: string }) => <span data-icon={name} />,
}));

vi.mock('../../../lib/api', async (original) => ({
  ...(await original<typeof import('../../../lib/api')>()),
  isOutcomeUnknown: (e: unknown) => (e as { unknownOutcome?: boolean } | null)?.unknownOutcome === true,
}));
const notices: string[] = [];
vi.mock('../../../lib/dialogs', () => ({ confirmAsync: async () => true, notify: (title: string) => void notices.push(title) }));

import AiConfigSection, { TEST_RESULT_MS } from '../AiConfigSection';
import { useToastStore } from '../../../stores/toast';
import { makeQueryClient } from '../../../lib/queryClient';
import type { ApiFn } from '../../../lib/types';
import { useAuthStore } from '../../../stores/auth';
import { useCotisationStore } from '../../../stores/cotisation';

const levels: Record<string, unknown> = {
  '/api/projects/a/ai-config': { ai_base_url: 'https://a.example/v1', ai_api_key: 'ka' },
  '/api/projects/b/ai-config': { ai_base_url: 'https://b.example/v1', ai_api_key: 'kb' },
};
let gets: string[];
const makeFakeApi = () =>
  (async (method: string, path: string) => {
    if (method === 'GET') gets.push(path);
    return levels[path] ?? null;
  }) as unknown as ApiFn;

beforeEach(() => {
  gets = [];
  useAuthStore.setState({ serverUrl: 'http://srv.test', token: 't', user: { id: 'u1' } as any });
  useCotisationStore.setState({ etat: null });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

/** The owner whose configuration lives at a project's path. */
const ownerOf = (path: string) => ({ kind: 'project' as const, id: path.split('/')[3] });

function mount(path: string, api: ApiFn) {
  const client = makeQueryClient();
  const ui = (p: string, a: ApiFn) => (
    <QueryClientProvider client={client}>
      <AiConfigSection api={a} owner={ownerOf(p)} titleKey="titleProject" subtitleKey="subtitleProject" toujoursDeploye />
    </QueryClientProvider>
  );
  const r = render(ui(path, api));
  return { ...r, show: (p: string, a: ApiFn) => r.rerender(ui(p, a)) };
}

const field = (c: HTMLElement, label: string) => c.querySelector(`[aria-label="${label}"]`) as HTMLInputElement;

describe('AiConfigSection', () => {
  it('a rebuilt call function neither reloads nor overwrites typed text; another level starts from its own values', async () => {
    const { container, show } = mount('/api/projects/a/ai-config', makeFakeApi());
    await waitFor(() => expect(field(container, 'LLM base URL').value).toBe('https://a.example/v1'));
    fireEvent.change(field(container, 'LLM base URL'), { target: { value: 'https://typed.example/v1' } });

    show('/api/projects/a/ai-config', makeFakeApi());
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(gets).toEqual(['/api/projects/a/ai-config']);
    expect(field(container, 'LLM base URL').value).toBe('https://typed.example/v1');

    show('/api/projects/b/ai-config', makeFakeApi());
    await waitFor(() => expect(field(container, 'LLM base URL').value).toBe('https://b.example/v1'));
    expect(gets).toEqual(['/api/projects/a/ai-config', '/api/projects/b/ai-config']);
  });

  it('the test result lasts 3 s from the latest result, with one timer', async () => {
    vi.stubGlobal('fetch', async () => new Response('{}', { status: 200 }));
    const { container } = mount('/api/projects/a/ai-config', makeFakeApi());
    await waitFor(() => expect(field(container, 'API key').value).toBe('ka'));
    // The clock moves only when the test moves it: a slow machine cannot run the result's timer out early.
    vi.useFakeTimers();
    const button = () => container.querySelector('[data-testid="ai-test"]') as HTMLElement;
    const answered = async () => {
      for (let i = 0; i < 50 && button().getAttribute('aria-label') !== 'It works!'; i++) await act(() => vi.advanceTimersByTimeAsync(0));
      expect(button().getAttribute('aria-label')).toBe('It works!');
    };
    await act(async () => fireEvent.click(button()));
    await answered();
    await act(() => vi.advanceTimersByTimeAsync(TEST_RESULT_MS - 1000));
    await act(async () => fireEvent.click(button()));
    await answered();
    // The first result's timer would end here; the second result restarted it.
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(button().getAttribute('aria-label')).toBe('It works!');
    await act(() => vi.advanceTimersByTimeAsync(TEST_RESULT_MS));
    expect(button().getAttribute('aria-label')).toBe('Test');
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { name: 'applied: nothing said, the saved value shown', applied: true, toasts: [], typed: 'https://saved.example/v1' },
    { name: 'not shown: the may-not-be-saved notice, the typed text kept', applied: false, toasts: ['common.maybeNotSaved'], typed: 'https://saved.example/v1' },
  ])('a save whose answer never came is read back ($name)', async ({ applied, toasts, typed }) => {
    const path = '/api/projects/a/ai-config';
    let held: Record<string, unknown> = { ai_base_url: 'https://a.example/v1', ai_api_key: 'ka' };
    const puts: unknown[] = [];
    const api = (async (method: string, _p: string, body?: Record<string, unknown>) => {
      if (method === 'PUT') {
        puts.push(body);
        if (applied) held = { ...body };
        throw Object.assign(new Error('Erreur réseau, réessaie'), { unknownOutcome: true });
      }
      return held;
    }) as unknown as ApiFn;
    const shown: string[] = [];
    useToastStore.setState({ show: (m: string) => void shown.push(m) });
    notices.length = 0;
    const { container, getByTestId } = mount(path, api);
    await waitFor(() => expect(field(container, 'LLM base URL').value).toBe('https://a.example/v1'));
    fireEvent.change(field(container, 'LLM base URL'), { target: { value: 'https://saved.example/v1' } });
    fireEvent.click(getByTestId('ai-save'));
    await waitFor(() => expect(puts).toHaveLength(1));
    await waitFor(() => expect(getByTestId('ai-save').textContent).toBe('Save'));
    expect(shown.map((m) => (m.includes('may not have been saved') ? 'common.maybeNotSaved' : m))).toEqual(toasts);
    expect(notices).toEqual([]);
    expect(field(container, 'LLM base URL').value).toBe(typed);
  });
});
