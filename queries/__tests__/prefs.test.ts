import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

import { loadSessionPrefs, savePrefs } from '../prefs';
import { usePrefsStore } from '../../stores/prefs';
import { useAuthStore } from '../../stores/auth';
import { useToastStore } from '../../stores/toast';
import { makeQueryClient } from '../../lib/queryClient';
import { installScriptedFetch, json, settle, type Answer } from '../../lib/__tests__/scriptedFetch';

const SERVER = 'http://srv.test';
let client: ReturnType<typeof makeQueryClient>;

beforeEach(() => {
  vi.useFakeTimers();
  client = makeQueryClient();
  usePrefsStore.getState().reset();
  useToastStore.setState({ message: null });
  useAuthStore.setState({ token: 't', refreshToken: 'r', serverUrl: SERVER, user: null });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('preferences', () => {
  it('save merges at once and sends only the given keys', async () => {
    usePrefsStore.setState({ prefs: { language: 'fr', theme: 'light' } });
    const { sent } = installScriptedFetch({ api: [{ status: 204 }] });
    const saving = savePrefs(client, [SERVER, null], { theme: 'dark' });
    expect(usePrefsStore.getState().prefs).toEqual({ language: 'fr', theme: 'dark' });
    expect((await settle(saving)).ok && (await saving)).toBe(true);
    expect(sent[0]).toMatchObject({ method: 'PATCH', url: SERVER + '/api/users/me/prefs', body: '{"theme":"dark"}' });
    expect(usePrefsStore.getState().prefs).toEqual({ language: 'fr', theme: 'dark' });
    expect(useToastStore.getState().message).toBeNull();
  });

  const refused = { status: 429, body: 'plus tard' };
  const page = { status: 200, body: '<!DOCTYPE html><html>proxy</html>' };
  it.each([
    {
      name: 'a failed save says so and takes the server\'s value back',
      api: [refused, refused, refused, refused, json(200, { theme: 'system', language: 'fr' })],
      held: false, theme: 'system', toast: 'Erreur réseau, réessaie',
    },
    {
      name: 'a failed save whose read-back fails too goes back to the value before',
      api: [refused, refused, refused, refused, 'network' as Answer],
      held: false, theme: 'light', toast: 'Erreur réseau, réessaie',
    },
    {
      name: 'a save the server refuses is sent once, says what the server said and takes its value back',
      api: [{ status: 400, body: 'Thème inconnu' }, json(200, { theme: 'system', language: 'fr' })],
      held: false, theme: 'system', toast: 'Thème inconnu',
    },
    {
      name: 'an unanswered save the server holds stays, without a toast',
      api: [page, json(200, { theme: 'dark' })],
      held: true, theme: 'dark', toast: null,
    },
    {
      name: 'an unanswered save the server does not hold shows the server\'s value and may not be saved',
      api: [page, json(200, { theme: 'light' }), json(200, { theme: 'light' }), json(200, { theme: 'light' })],
      held: false, theme: 'light', toast: 'common.maybeNotSaved',
    },
    {
      name: 'an unanswered save that lands late shows at the late read',
      api: [page, json(200, {}), json(200, { theme: 'dark' })],
      held: false, theme: 'dark', toast: 'common.maybeNotSaved',
    },
  ])('$name', async ({ api, held, theme, toast }) => {
    usePrefsStore.setState({ prefs: { language: 'fr', theme: 'light' } });
    installScriptedFetch({ api: api as Answer[] });
    const saving = savePrefs(client, [SERVER, null], { theme: 'dark' });
    expect(usePrefsStore.getState().prefs.theme).toBe('dark');
    await settle(saving);
    expect(await saving).toBe(held);
    await vi.advanceTimersByTimeAsync(20000);
    expect(usePrefsStore.getState().prefs).toEqual({ language: 'fr', theme });
    expect(useToastStore.getState().message).toBe(toast);
  });

  it.each([
    { name: 'an answer replaces the whole copy', answer: json(200, { language: 'ko' }), prefs: { language: 'ko' } },
    { name: 'a failure keeps the copy', answer: 'network' as Answer, prefs: { theme: 'dark' } },
    { name: 'a 204 keeps the copy', answer: { status: 204 } as Answer, prefs: { theme: 'dark' } },
    { name: 'a non-object keeps the copy', answer: json(200, ['x']), prefs: { theme: 'dark' } },
  ])('fetch: $name', async ({ answer, prefs }) => {
    usePrefsStore.setState({ prefs: { theme: 'dark' } });
    const { sent } = installScriptedFetch({ api: [answer, answer, answer, answer] });
    await settle(loadSessionPrefs());
    expect(sent[0]).toMatchObject({ method: 'GET', url: SERVER + '/api/users/me/prefs' });
    expect(usePrefsStore.getState().prefs).toEqual(prefs);
    expect(useToastStore.getState().message).toBeNull();
  });

  it('an expired session during fetch signs out without a toast', async () => {
    useAuthStore.setState({ refreshToken: null });
    installScriptedFetch({ api: [{ status: 401 }] });
    await settle(loadSessionPrefs());
    expect(useAuthStore.getState().token).toBeNull();
    expect(useToastStore.getState().message).toBeNull();
  });

  it('the copy: setLocal merges without a request; reset empties', () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    usePrefsStore.getState().setLocal({ theme: 'light' });
    usePrefsStore.getState().setLocal({ useCommunityAi: 'true' });
    expect(usePrefsStore.getState().prefs).toEqual({ theme: 'light', useCommunityAi: 'true' });
    usePrefsStore.getState().reset();
    expect(usePrefsStore.getState().prefs).toEqual({});
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
