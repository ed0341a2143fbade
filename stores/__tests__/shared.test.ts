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
  it('save merges at once, sends only the given keys, and keeps the value when the server fails', async () => {
    usePrefsStore.setState({ prefs: { language: 'fr', theme: 'light' } });
    const { sent } = installScriptedFetch({ api: [{ status: 500, body: 'down' }, { status: 500 }, { status: 500 }, { status: 500 }] });
    const saving = usePrefsStore.getState().save(SERVER, 't', { theme: 'dark' });
    expect(usePrefsStore.getState().prefs).toEqual({ language: 'fr', theme: 'dark' });
    await settle(saving);
    expect(sent[0]).toMatchObject({ method: 'PATCH', url: SERVER + '/api/users/me/prefs', body: '{"theme":"dark"}' });
    expect(usePrefsStore.getState().prefs.theme).toBe('dark');
    expect(useToastStore.getState().message).toBeNull();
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
