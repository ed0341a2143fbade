import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));

// Each test loads fresh store modules over a prepared local storage.
const OFFICIAL = 'https://official.test';

async function load() {
  vi.resetModules();
  vi.doMock('../../lib/settings', () => ({ OFFICIAL_SERVER: OFFICIAL }));
  const auth = await import('../auth');
  const project = await import('../project');
  const notif = await import('../notif');
  // The count's load at a sign-in lives with the notification queries.
  await import('../../queries/notifications');
  const cotisation = await import('../cotisation');
  await new Promise((r) => setTimeout(r, 0));
  return { auth, project, notif, cotisation };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');
const put = (key: string, value: unknown) =>
  localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.doUnmock('../../lib/settings');
});

const user = { id: 'u1', name: 'Ann', email: 'a@x', avatar_url: null, role: 'user', is_active: true };

describe('session record', () => {
  it.each([
    {
      name: 'version 0 is merged over the initial values',
      record: { state: { token: 't', refreshToken: 'r', serverUrl: 'https://mine.test' }, version: 0 },
      expected: { token: 't', refreshToken: 'r', serverUrl: 'https://mine.test', user: null },
      hydrated: true,
    },
    {
      name: 'members in another order, extra members ignored',
      record: { version: 0, state: { user, serverUrl: 'https://mine.test', refreshToken: 'r', token: 't', logout: 1 } },
      expected: { token: 't', refreshToken: 'r', serverUrl: 'https://mine.test', user },
      hydrated: true,
    },
    {
      name: 'no token and the official address: emptied at load',
      record: { state: { token: null, serverUrl: OFFICIAL }, version: 0 },
      expected: { token: null, serverUrl: '' },
      hydrated: true,
      rewritten: true,
    },
    {
      name: 'a token and the official address: kept',
      record: { state: { token: 't', refreshToken: 'r', serverUrl: OFFICIAL }, version: 0 },
      expected: { token: 't', serverUrl: OFFICIAL },
      hydrated: true,
    },
    {
      name: 'no token, an address differing by a trailing slash: kept',
      record: { state: { token: null, serverUrl: OFFICIAL + '/' }, version: 0 },
      expected: { serverUrl: OFFICIAL + '/' },
      hydrated: true,
    },
    {
      name: 'no token, an address differing by case: kept',
      record: { state: { token: '', serverUrl: OFFICIAL.toUpperCase() }, version: 0 },
      expected: { serverUrl: OFFICIAL.toUpperCase() },
      hydrated: true,
    },
    {
      name: 'version 1 is not loaded',
      record: { state: { token: 't', refreshToken: 'r', serverUrl: 'https://mine.test' }, version: 1 },
      expected: { token: null, refreshToken: null, serverUrl: '', user: null },
      hydrated: true,
    },
    {
      name: 'a record without a version is loaded',
      record: { state: { token: 't', refreshToken: 'r', serverUrl: 'https://mine.test' } },
      expected: { token: 't' },
      hydrated: true,
    },
    {
      name: 'text that is not JSON: initial values, never hydrated',
      record: '{"state": {',
      expected: { token: null, refreshToken: null, serverUrl: '', user: null },
      hydrated: false,
    },
    {
      name: 'a JSON number: initial values, never hydrated',
      record: '42',
      expected: { token: null, serverUrl: '' },
      hydrated: false,
    },
    {
      name: 'no record',
      record: undefined,
      expected: { token: null, serverUrl: '' },
      hydrated: true,
    },
  ])('$name', async ({ record, expected, hydrated, rewritten }) => {
    if (record !== undefined) put('orvel-auth', record);
    const before = localStorage.getItem('orvel-auth');
    const { auth } = await load();
    expect(auth.useAuthStore.getState()).toMatchObject(expected);
    expect(auth.useAuthStore.persist.hasHydrated()).toBe(hydrated);
    if (rewritten) expect(stored('orvel-auth')).toEqual({ state: pickAuth(auth.useAuthStore.getState()), version: 0 });
    else expect(localStorage.getItem('orvel-auth')).toBe(before);
  });

  it('the record is the whole state, rewritten after every change', async () => {
    const { auth } = await load();
    auth.useAuthStore.getState().setServerUrl('https://mine.test');
    auth.useAuthStore.getState().setToken('t');
    await flush();
    expect(stored('orvel-auth')).toEqual({
      state: { token: 't', refreshToken: null, serverUrl: 'https://mine.test', user: null },
      version: 0,
    });
  });

  it('an unreadable record is overwritten by the next change', async () => {
    put('orvel-auth', 'garbage');
    const { auth } = await load();
    auth.useAuthStore.getState().setServerUrl('https://mine.test');
    await flush();
    expect(stored('orvel-auth').state.serverUrl).toBe('https://mine.test');
  });

  it('a failed write is not reported and the store still changes', async () => {
    const { auth } = await load();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const rejections: unknown[] = [];
    const onRejection = (e: unknown) => rejections.push(e);
    process.on('unhandledRejection', onRejection);
    expect(() => auth.useAuthStore.getState().setToken('t')).not.toThrow();
    await flush();
    process.off('unhandledRejection', onRejection);
    expect(auth.useAuthStore.getState().token).toBe('t');
    expect(rejections).toEqual([]);
  });

  it('the hydration listener is told once the record is loaded', async () => {
    put('orvel-auth', { state: { token: 't', refreshToken: 'r' }, version: 0 });
    vi.resetModules();
    vi.doMock('../../lib/settings', () => ({ OFFICIAL_SERVER: OFFICIAL }));
    const auth = await import('../auth');
    const seen: (string | null)[] = [];
    auth.onAuthHydrated(() => seen.push(auth.useAuthStore.getState().token));
    await flush();
    expect(seen).toEqual(['t']);
    auth.onAuthHydrated(() => seen.push('again'));
    expect(seen).toEqual(['t', 'again']);
  });
});

function pickAuth(s: { token: unknown; refreshToken: unknown; serverUrl: unknown; user: unknown }) {
  return { token: s.token, refreshToken: s.refreshToken, serverUrl: s.serverUrl, user: s.user };
}

describe('sign-out', () => {
  it.each([
    { name: 'after a single-sign-on session', server: OFFICIAL, after: '' },
    { name: 'after a session on another server', server: 'https://mine.test:8443', after: 'https://mine.test:8443' },
    { name: 'official address with a trailing slash', server: OFFICIAL + '/', after: OFFICIAL + '/' },
  ])('$name', async ({ server, after }) => {
    // The sign-in below loads the unread count: answered here, so no request leaves the machine.
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(String(url));
      return new Response('[]', { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    const { auth, project, notif, cotisation } = await load();
    auth.useAuthStore.setState({ token: 't', refreshToken: 'r', serverUrl: server, user });
    project.useProjectStore.getState().setCurrentProject('p1', 'P', 'user', 'u1');
    project.useProjectStore.getState().setDeepLinkCard('c9');
    project.useProjectStore.getState().setPendingCard('c8');
    notif.useNotifStore.getState().setUnreadCount(4);
    cotisation.useCotisationStore.setState({ etat: { enforced: true, active: false } });

    auth.logout();
    await flush();

    expect(auth.useAuthStore.getState()).toMatchObject({ token: null, refreshToken: null, user: null, serverUrl: after });
    expect(project.useProjectStore.getState()).toMatchObject({
      currentProjectId: null,
      currentProjectName: null,
      currentProjectOwnerType: null,
      currentProjectOwnerId: null,
      deepLinkCardId: 'c9',
      pendingCardId: 'c8',
    });
    // The next user's count is not this one's.
    expect(notif.useNotifStore.getState().unreadCount).toBe(0);
    expect(cotisation.useCotisationStore.getState().etat).toBeNull();
    expect(stored('orvel-cotisation')).toEqual({ state: { etat: null }, version: 0 });
    expect(stored('orvel-auth').state.serverUrl).toBe(after);
    expect(fetched.every((u) => u.startsWith(server))).toBe(true);
  });

  it('on a signed-out store only empties the official address', async () => {
    const { auth } = await load();
    auth.useAuthStore.setState({ serverUrl: OFFICIAL });
    auth.useAuthStore.getState().logout();
    expect(auth.useAuthStore.getState()).toMatchObject({ token: null, serverUrl: '' });
  });

  it.each([
    ['', 't', ''],
    [OFFICIAL, 't', OFFICIAL],
    [OFFICIAL, null, ''],
    [OFFICIAL, '', ''],
    ['https://mine.test', null, 'https://mine.test'],
  ])('serveurAuChargement(%j, %j) = %j', async (url, token, kept) => {
    const { auth } = await load();
    expect(auth.serveurAuChargement(url, token)).toBe(kept);
  });
});

describe('the unread count across sessions', () => {
  const unread = (n: number) => Array.from({ length: n }, (_, i) => ({ id: 'n' + i, is_read: 0 }));

  it('a session restored at start keeps its stored count and asks the server nothing; a sign-in loads the new count', async () => {
    // Tokens of this test's own: a load that an earlier test started may reach the stubbed fetch late.
    const record = { state: { token: 'restored', refreshToken: 'r', serverUrl: 'https://mine.test', user }, version: 0 };
    put('orvel-notif', { state: { unreadCount: 7 }, version: 0 });
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      const authorization = new Headers(init?.headers).get('Authorization');
      if (authorization === 'Bearer restored' || authorization === 'Bearer t2') fetched.push(String(url));
      return new Response(JSON.stringify(unread(2)), { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    const { auth, notif } = await load();
    // In the page every store listens before the session record is read: read it again now that all do.
    put('orvel-auth', record);
    await auth.useAuthStore.persist.rehydrate();
    await flush();
    expect(auth.useAuthStore.getState()).toMatchObject({ token: 'restored', user });
    expect(notif.useNotifStore.getState().unreadCount).toBe(7);
    expect(fetched).toEqual([]);

    auth.logout();
    expect(notif.useNotifStore.getState().unreadCount).toBe(0);
    auth.useAuthStore.getState().setServerUrl('https://mine.test');
    auth.useAuthStore.getState().setToken('t2');
    auth.useAuthStore.getState().setUser({ ...user, id: 'u2' });
    await vi.waitFor(() => expect(notif.useNotifStore.getState().unreadCount).toBe(2));
    expect(fetched).toEqual(['https://mine.test/api/notifications']);
    vi.unstubAllGlobals();
  });
});

describe('other persisted stores', () => {
  it.each([
    {
      key: 'orvel-project',
      change: (m: any) => {
        m.project.useProjectStore.getState().setCurrentProject('p1', 'Home');
        m.project.useProjectStore.getState().setPendingCard('c1');
        m.project.useProjectStore.getState().triggerRefresh();
      },
      record: {
        currentProjectId: 'p1',
        currentProjectName: 'Home',
        currentProjectOwnerType: null,
        currentProjectOwnerId: null,
        deepLinkCardId: null,
      },
    },
    { key: 'orvel-notif', change: (m: any) => m.notif.useNotifStore.getState().setUnreadCount(3), record: { unreadCount: 3 } },
    {
      key: 'orvel-cotisation',
      change: (m: any) => m.cotisation.useCotisationStore.setState({ etat: { enforced: true, active: true } }),
      record: { etat: { enforced: true, active: true } },
    },
  ])('$key holds exactly its data fields', async ({ key, change, record }) => {
    const m = await load();
    change(m);
    await flush();
    expect(stored(key)).toEqual({ state: record, version: 0 });
  });

  it('a restart brings back the current project and the card link, never a pending card', async () => {
    put('orvel-project', {
      state: { currentProjectId: 'p2', currentProjectName: 'Work', currentProjectOwnerType: 'organisation', currentProjectOwnerId: 'o1', deepLinkCardId: 'c5', pendingCardId: 'c6', refreshKey: 9 },
      version: 0,
    });
    const { project } = await load();
    expect(project.useProjectStore.getState()).toMatchObject({
      currentProjectId: 'p2',
      currentProjectName: 'Work',
      currentProjectOwnerType: 'organisation',
      currentProjectOwnerId: 'o1',
      deepLinkCardId: 'c5',
      pendingCardId: null,
      refreshKey: 0,
    });
  });

  it.each([
    { name: 'version 0 partial state', record: { state: { unreadCount: 7 }, version: 0 }, unread: 7, hydrated: true },
    { name: 'version 2', record: { state: { unreadCount: 7 }, version: 2 }, unread: 0, hydrated: true },
    { name: 'state missing', record: { version: 0 }, unread: 0, hydrated: true },
    { name: 'unparsable', record: 'nope', unread: 0, hydrated: false },
  ])('orvel-notif: $name', async ({ record, unread, hydrated }) => {
    put('orvel-notif', record);
    const { notif } = await load();
    expect(notif.useNotifStore.getState().unreadCount).toBe(unread);
    expect(notif.useNotifStore.persist.hasHydrated()).toBe(hydrated);
  });

  it('orvel-cotisation restores the last known state', async () => {
    put('orvel-cotisation', { state: { etat: { enforced: true, active: false } }, version: 0 });
    const { cotisation } = await load();
    expect(cotisation.useCotisationStore.getState().etat).toEqual({ enforced: true, active: false });
  });
});
