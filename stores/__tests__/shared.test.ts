import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

import { useProjectStore } from '../project';
import { useNotifStore } from '../notif';
import { useOrgStore } from '../org';
import { useAuthStore } from '../auth';
import { useToastStore } from '../toast';

const SERVER = 'http://srv.test';

beforeEach(() => {
  vi.useFakeTimers();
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
