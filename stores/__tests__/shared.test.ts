import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

import { usePrefsStore } from '../prefs';
import { useProjectStore } from '../project';
import { useNotifStore } from '../notif';
import { useOrgStore } from '../org';
import { useAuthStore } from '../auth';
import { useToastStore } from '../toast';
import { installScriptedFetch, json, settle, type Answer } from '../../lib/__tests__/scriptedFetch';

const SERVER = 'http://srv.test';

beforeEach(() => {
  vi.useFakeTimers();
  usePrefsStore.getState().reset();
  useToastStore.setState({ message: null });
  useAuthStore.setState({ token: 't', refreshToken: 'r', serverUrl: SERVER });
  useProjectStore.setState({
    currentProjectId: null, currentProjectName: null, currentProjectOwnerType: null,
    currentProjectOwnerId: null, deepLinkCardId: null, pendingCardId: null, refreshKey: 0,
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('preference store', () => {
  it('save merges at once and sends only the given keys', async () => {
    usePrefsStore.setState({ prefs: { language: 'fr', theme: 'light' } });
    const { sent } = installScriptedFetch({ api: [{ status: 204 }] });
    const saving = usePrefsStore.getState().save(SERVER, 't', { theme: 'dark' });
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
    const saving = usePrefsStore.getState().save(SERVER, 't', { theme: 'dark' });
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
    await settle(usePrefsStore.getState().fetch(SERVER, 't'));
    expect(sent[0]).toMatchObject({ method: 'GET', url: SERVER + '/api/users/me/prefs' });
    expect(usePrefsStore.getState().prefs).toEqual(prefs);
    expect(useToastStore.getState().message).toBeNull();
  });

  it('an expired session during fetch signs out without a toast', async () => {
    useAuthStore.setState({ refreshToken: null });
    installScriptedFetch({ api: [{ status: 401 }] });
    await settle(usePrefsStore.getState().fetch(SERVER, 't'));
    expect(useAuthStore.getState().token).toBeNull();
    expect(useToastStore.getState().message).toBeNull();
  });

  it('setLocal merges without a request; reset empties', () => {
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

describe('project, notification and organisation stores', () => {
  it('setCurrentProject with only an id and a name stores null owner fields', () => {
    useProjectStore.getState().setCurrentProject('p1', 'Home', 'organisation', 'o1');
    useProjectStore.getState().setCurrentProject('p2', 'Two');
    expect(useProjectStore.getState()).toMatchObject({
      currentProjectId: 'p2', currentProjectName: 'Two', currentProjectOwnerType: null, currentProjectOwnerId: null,
    });
  });

  it('clearProject keeps the card link, the pending card and the counter', () => {
    const s = useProjectStore.getState();
    s.setCurrentProject('p1', 'Home', 'user', 'u1');
    s.setDeepLinkCard('c1');
    s.setPendingCard('c2');
    s.triggerRefresh();
    s.triggerRefresh();
    useProjectStore.getState().clearProject();
    expect(useProjectStore.getState()).toMatchObject({
      currentProjectId: null, currentProjectName: null, currentProjectOwnerType: null, currentProjectOwnerId: null,
      deepLinkCardId: 'c1', pendingCardId: 'c2', refreshKey: 2,
    });
  });

  it.each([
    [3, 2],
    [1, 0],
    [0, 0],
  ])('decrement from %i gives %i', (from, to) => {
    useNotifStore.getState().setUnreadCount(from);
    useNotifStore.getState().decrement();
    expect(useNotifStore.getState().unreadCount).toBe(to);
  });

  it('setOrgs replaces the list', () => {
    useOrgStore.getState().setOrgs([{ id: 'o1', name: 'A', my_role: 'owner' }]);
    useOrgStore.getState().setOrgs([{ id: 'o2', name: 'B', my_role: 'member' }]);
    expect(useOrgStore.getState().orgs.map((o) => o.id)).toEqual(['o2']);
  });
});
