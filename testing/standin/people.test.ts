// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEMO } from './seed';
import { ALICE, BOB, as, control, send, signIn, useStandin } from './testkit';

const s = useStandin('demo');

describe('notifications', () => {
  it('lists the demo notifications of every type, newest first, with project fields', async () => {
    const alice = await as(s.url);
    const list = (await alice.call('GET', '/api/notifications')).json;
    expect(list.map((n: any) => n.type)).toEqual(['org_invitation', 'card_commented', 'card_member_added', 'card_due_soon', 'card_moved', 'inbox_message']);
    expect(list.map((n: any) => n.is_read)).toEqual([0, 0, 0, 0, 1, 0]);
    expect(list[0]).toMatchObject({ title: expect.stringContaining(DEMO.invitingOrg), url: expect.stringMatching(/^inv_/) });
    expect(list[1]).toMatchObject({ card_title: expect.any(String), card_id: expect.any(String), project_name: DEMO.orgProject, project_owner_id: expect.any(String), owner_type: 'organisation' });
    expect(list[5]).toMatchObject({ title: expect.any(String), body: expect.any(String), url: 'https://orvel.example/contact', owner_type: 'user' });
    expect((await alice.call('GET', '/api/notifications/archived')).json).toHaveLength(1);
  });

  it.each([
    ['read one', 'PATCH', (id: string) => `/api/notifications/${id}/read`, [6, 1], 0],
    ['dismiss one', 'PATCH', (id: string) => `/api/notifications/${id}/dismiss`, [5, 2], 4],
    ['read all', 'POST', () => '/api/notifications/read-all', [6, 1], 0],
    ['dismiss all', 'POST', () => '/api/notifications/dismiss-all', [0, 7], 0],
  ])('%s', async (name, method, path, [active, archived], unread) => {
    const alice = await as(s.url);
    const first = (await alice.call('GET', '/api/notifications')).json[0];
    expect((await alice.call(method, path(first.id))).status).toBe(200);
    const now = (await alice.call('GET', '/api/notifications')).json;
    expect([now.length, (await alice.call('GET', '/api/notifications/archived')).json.length]).toEqual([active, archived]);
    if (name === 'read one') expect(now[0].is_read).toBe(1);
    if (name !== 'read one') expect(now.filter((n: any) => n.is_read === 0).length).toBe(unread);
  });

  it("refuses another user's notification", async () => {
    const alice = await as(s.url);
    const bob = await as(s.url, BOB);
    const id = (await alice.call('GET', '/api/notifications')).json[0].id;
    expect((await bob.call('PATCH', `/api/notifications/${id}/read`)).status).toBe(404);
  });

  it('takes notifications from outside apps with the ingest token only', async () => {
    const alice = await as(s.url);
    const ingest = (await alice.call('POST', '/api/users/me/ingest-token')).json.token;
    const ok = await send(s.url, 'POST', '/api/ingest', { token: ingest, body: { title: 'Formulaire', body: 'Salut', url: 'https://x.example' } });
    expect(ok.json).toMatchObject({ type: 'inbox_message', title: 'Formulaire', is_read: 0 });
    expect((await send(s.url, 'POST', '/api/ingest', { token: alice.accessToken, body: { title: 'x' } })).status).toBe(401);
    expect((await send(s.url, 'POST', '/api/ingest', { token: ingest, body: {} })).status).toBe(400);
    const bobsOwn = (await control.state(s.url)).projects.find((p) => p.name === DEMO.bobPersonal)!;
    expect((await send(s.url, 'POST', '/api/ingest', { token: ingest, body: { title: 'x', project_id: bobsOwn.id } })).status).toBe(404);
    expect((await alice.call('GET', '/api/notifications')).json[0].title).toBe('Formulaire');
  });
});

describe('organisations', () => {
  it('lists and details organisations with roles', async () => {
    const alice = await as(s.url);
    const bob = await as(s.url, BOB);
    const orgs = (await alice.call('GET', '/api/organisations')).json;
    expect(orgs).toEqual([{ id: expect.any(String), name: DEMO.org, description: expect.any(String), my_role: 'owner' }]);
    const detail = (await bob.call('GET', `/api/organisations/${orgs[0].id}`)).json;
    expect(detail.my_role).toBe('member');
    expect(detail.members.map((m: any) => [m.email, m.role])).toEqual([[ALICE.email, 'owner'], [BOB.email, 'member']]);
    expect(Object.keys(detail.members[0]).sort()).toEqual(['avatar_url', 'email', 'id', 'name', 'role']);
  });

  it('accepts a demo invitation and joins; the token then is spent', async () => {
    const alice = await as(s.url);
    const inv = (await alice.call('GET', '/api/notifications')).json.find((n: any) => n.type === 'org_invitation');
    expect((await alice.call('POST', `/api/organisations/invitations/${inv.url}/accept`)).status).toBe(200);
    const orgs = (await alice.call('GET', '/api/organisations')).json;
    expect(orgs.find((o: any) => o.name === DEMO.invitingOrg)?.my_role).toBe('member');
    expect((await alice.call('POST', `/api/organisations/invitations/${inv.url}/decline`)).status).toBe(404);
  });

  it('invites by e-mail: a notification for the invitee, who declines', async () => {
    const alice = await as(s.url);
    const bob = await as(s.url, BOB);
    const org = (await alice.call('POST', '/api/organisations', { name: 'Club', description: '' })).json;
    expect(org).toMatchObject({ name: 'Club', my_role: 'owner' });
    expect((await alice.call('POST', `/api/organisations/${org.id}/invitations`, { email: BOB.email, memberRole: 'member' })).status).toBe(200);
    const n = (await bob.call('GET', '/api/notifications')).json[0];
    expect(n).toMatchObject({ type: 'org_invitation', title: 'Invitation : Club', url: expect.any(String) });
    expect((await send(s.url, 'POST', `/api/organisations/invitations/${n.url}/accept`, { token: (await signIn(s.url)).accessToken })).status).toBe(404);
    expect((await bob.call('POST', `/api/organisations/invitations/${n.url}/decline`)).status).toBe(200);
    expect((await bob.call('GET', '/api/organisations')).json.map((o: any) => o.name)).not.toContain('Club');
  });

  it.each([
    ['create an organisation', (_o: any) => ['POST', '/api/organisations', { name: 'Nope' }]],
    ['invite', (o: any) => ['POST', `/api/organisations/${o.id}/invitations`, { email: 'x@y.z', memberRole: 'member' }]],
    ['use the community AI', (_o: any) => ['POST', '/api/ai/community/chat', { messages: [{ role: 'user', content: 'hi' }] }]],
  ])('without an up-to-date membership one cannot %s', async (_n, req) => {
    const alice = await as(s.url);
    const org = (await alice.call('GET', '/api/organisations')).json[0];
    await control.setMembership(s.url, ALICE.email, { active: false });
    const [method, path, body] = req(org) as [string, string, unknown];
    const r = await alice.call(method, path, body);
    expect([r.status, r.json]).toEqual([403, { error: 'membership_required' }]);
  });

  it.each([
    ['a member changes a role', 'bob', 'PATCH', 'members/alice', { memberRole: 'member' }, 403],
    ['a member invites', 'bob', 'POST', 'invitations', { email: 'z@z.z', memberRole: 'member' }, 403],
    ['a member deletes the organisation', 'bob', 'DELETE', '', undefined, 403],
    ['the owner promotes a member', 'alice', 'PATCH', 'members/bob', { memberRole: 'admin' }, 200],
    ['the owner sets a role that does not exist', 'alice', 'PATCH', 'members/bob', { memberRole: 'boss' }, 400],
    ['the last owner steps down', 'alice', 'PATCH', 'members/alice', { memberRole: 'member' }, 400],
    ['a member leaves', 'bob', 'DELETE', 'members/bob', undefined, 200],
    ['the owner removes a member', 'alice', 'DELETE', 'members/bob', undefined, 200],
    ['the owner deletes the organisation', 'alice', 'DELETE', '', undefined, 200],
  ])('%s', async (_n, who, method, sub, body, status) => {
    const alice = await as(s.url);
    const bob = await as(s.url, BOB);
    const org = (await alice.call('GET', '/api/organisations')).json[0];
    const ids: Record<string, string> = { alice: alice.user.id, bob: bob.user.id };
    const path = `/api/organisations/${org.id}${sub ? '/' : ''}${sub.replace(/alice|bob/, (k) => ids[k])}`;
    const r = await (who === 'bob' ? bob : alice).call(method, path, body);
    expect(r.status).toBe(status);
  });

  it('a server admin who is a plain member manages members and roles but cannot delete', async () => {
    const alice = await as(s.url);
    const bob = await as(s.url, BOB);
    await control.setMembership(s.url, BOB.email, { active: true });
    const org = (await bob.call('POST', '/api/organisations', { name: 'Chez Bob' })).json;
    await bob.call('POST', `/api/organisations/${org.id}/invitations`, { email: ALICE.email, memberRole: 'member' });
    const inv = (await alice.call('GET', '/api/notifications')).json[0];
    await alice.call('POST', `/api/organisations/invitations/${inv.url}/accept`);
    expect((await alice.call('PATCH', `/api/organisations/${org.id}/members/${alice.user.id}`, { memberRole: 'owner' })).status).toBe(200);
    expect((await alice.call('PATCH', `/api/organisations/${org.id}/members/${alice.user.id}`, { memberRole: 'member' })).status).toBe(200);
    expect((await alice.call('DELETE', `/api/organisations/${org.id}`)).status).toBe(403);
    expect((await alice.call('DELETE', `/api/organisations/${org.id}/members/${bob.user.id}`)).status).toBe(400);
  });

  it('deleting an organisation takes its projects', async () => {
    const alice = await as(s.url);
    const org = (await alice.call('GET', '/api/organisations')).json[0];
    await alice.call('DELETE', `/api/organisations/${org.id}`);
    expect((await alice.call('GET', '/api/projects')).json.map((p: any) => p.name)).not.toContain(DEMO.orgProject);
  });
});

describe('users', () => {
  it.each([
    ['an admin lists users', ALICE, 'GET', '/api/users', undefined, 200],
    ['a non-admin lists users', BOB, 'GET', '/api/users', undefined, 403],
    ['a non-admin changes a role', BOB, 'PATCH', '/api/users/ALICE', { role: 'user' }, 403],
    ['an admin promotes', ALICE, 'PATCH', '/api/users/BOB', { role: 'admin' }, 200],
    ['an admin sets a bad role', ALICE, 'PATCH', '/api/users/BOB', { role: 'root' }, 400],
    ['an admin sends a non-boolean is_active', ALICE, 'PATCH', '/api/users/BOB', { is_active: 'no' }, 400],
    ['anyone finds a user by e-mail', BOB, 'GET', `/api/users/search?email=${encodeURIComponent(' Alice@Orvel.example ')}`, undefined, 200],
    ['a search for nobody', BOB, 'GET', '/api/users/search?email=zz%40zz', undefined, 404],
  ])('%s', async (_n, who, method, path, body, status) => {
    const st = await control.state(s.url);
    const c = await as(s.url, who);
    const r = await c.call(method, path.replace('ALICE', st.users[0].id).replace('BOB', st.users[1].id), body);
    expect(r.status).toBe(status);
    if (path === '/api/users' && status === 200) expect(r.json[0]).toEqual({ id: st.users[0].id, name: 'Alice Martin', email: ALICE.email, avatar_url: null, role: 'admin', is_active: true });
    if (path.includes('search') && status === 200) expect(r.json.id).toBe(st.users[0].id);
  });

  it('updates the profile name and preferences, merging only the keys sent', async () => {
    const bob = await as(s.url, BOB);
    expect((await bob.call('PATCH', '/api/users/me', { name: ' Robert ' })).json).toMatchObject({ name: 'Robert', email: BOB.email });
    expect((await bob.call('PATCH', '/api/users/me', { name: '' })).status).toBe(400);
    expect((await bob.call('GET', '/api/users/me/prefs')).json).toEqual({});
    await bob.call('PATCH', '/api/users/me/prefs', { theme: 'dark', language: 'ko' });
    await bob.call('PATCH', '/api/users/me/prefs', { theme: 'light' });
    expect((await bob.call('GET', '/api/users/me/prefs')).json).toEqual({ theme: 'light', language: 'ko' });
    expect((await bob.call('PATCH', '/api/users/me/prefs', { theme: 3 })).status).toBe(400);
    expect((await bob.call('GET', '/api/users/me/membership')).json).toEqual({ enforced: true, active: false });
  });

  it.each([
    ['a wrong current password', { currentPassword: 'bad', newPassword: 'longenough' }, 400, /incorrect/],
    ['a short new password', { currentPassword: BOB.password, newPassword: 'short' }, 400, /8/],
    ['a missing field', { currentPassword: BOB.password }, 400, /newPassword/],
    ['a good change', { currentPassword: BOB.password, newPassword: 'nouveau-mdp' }, 200, /ok/],
  ])('password change with %s', async (_n, body, status, text) => {
    const bob = await as(s.url, BOB);
    const r = await bob.call('PATCH', '/api/users/me/password', body);
    expect([r.status, text.test(r.text)]).toEqual([status, true]);
    if (status === 200) expect((await send(s.url, 'POST', '/api/auth/login', { body: { email: BOB.email, password: 'nouveau-mdp' } })).status).toBe(200);
  });

  it('uploads an avatar and serves it at the new address', async () => {
    const bob = await as(s.url, BOB);
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' }), 'avatar.png');
    const r = await send(s.url, 'POST', '/api/users/me/avatar', { token: bob.accessToken, raw: form });
    expect(r.json.avatar_url).toMatch(/^\/avatars\//);
    const img = await fetch(s.url + r.json.avatar_url);
    expect([img.status, img.headers.get('content-type')]).toEqual([200, 'image/png']);
    expect((await bob.call('GET', '/api/users/me')).json.avatar_url).toBe(r.json.avatar_url);
  });

  it.each([
    ['a wrong password', { password: 'bad' }, false, 400],
    ['no password on a password session', {}, false, 400],
    ['the right password', { password: BOB.password }, false, 200],
    ['no password on a single-sign-on session', {}, true, 200],
  ])('account deletion with %s', async (_n, body, sso, status) => {
    let token: string;
    if (sso) {
      const t = await control.mintSsoToken(s.url, BOB.email);
      token = (await send(s.url, 'POST', '/api/auth/sso/validate', { body: { token: t } })).json.accessToken;
    } else token = (await signIn(s.url, BOB)).accessToken;
    const r = await send(s.url, 'DELETE', '/api/users/me', { token, body });
    expect(r.status).toBe(status);
    const users = (await control.state(s.url)).users.map((u) => u.email);
    expect(users.includes(BOB.email)).toBe(status !== 200);
    if (status === 200) {
      const alice = await as(s.url);
      expect((await alice.call('GET', '/api/projects')).json.map((p: any) => p.name)).not.toContain(DEMO.sharedReadOnly);
    }
  });
});
