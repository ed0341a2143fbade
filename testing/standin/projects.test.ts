// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEMO } from './seed';
import { ALICE, BOB, as, control, useStandin } from './testkit';

const s = useStandin('demo');

async function world() {
  const alice = await as(s.url, ALICE);
  const bob = await as(s.url, BOB);
  const list = (await alice.call('GET', '/api/projects')).json as any[];
  const byName = (n: string) => list.find((p) => p.name === n);
  return { alice, bob, perso: byName(DEMO.alicePersonal), site: byName(DEMO.orgProject), fete: byName(DEMO.sharedReadOnly) };
}

describe('project list and detail', () => {
  it('lists what the user can see, in list form', async () => {
    const { alice, bob, perso, site, fete } = await world();
    expect(perso).toMatchObject({ owner_type: 'user', owner_id: alice.user.id, is_personal: 1, member_count: 1, my_role: 'owner', read_only: false });
    expect(site).toMatchObject({ owner_type: 'organisation', is_personal: 0, member_count: 1, my_role: 'owner', read_only: false });
    expect(fete).toMatchObject({ owner_type: 'user', owner_id: bob.user.id, my_role: 'editor', read_only: true, member_count: 2 });
    const bobs = ((await bob.call('GET', '/api/projects')).json as any[]).map((p) => [p.name, p.my_role]);
    expect(bobs).toEqual(expect.arrayContaining([[DEMO.orgProject, 'editor'], [DEMO.bobPersonal, 'owner'], [DEMO.sharedReadOnly, 'owner']]));
    expect(bobs.map((b) => b[0])).not.toContain(DEMO.alicePersonal);
  });

  it('creates a project with one column of every GTD type plus the archive', async () => {
    const { alice } = await world();
    const r = await alice.call('POST', '/api/projects', { name: '  Vacances  ', description: 'Été' });
    expect(r.status).toBe(200);
    const detail = (await alice.call('GET', `/api/projects/${r.json.id}`)).json;
    expect(detail).toMatchObject({ name: 'Vacances', description: 'Été', my_role: 'owner', is_personal: 0, read_only: false });
    expect(detail.columns.map((c: any) => c.type)).toEqual(['gtd_inbox', 'gtd_someday', 'gtd_next', 'gtd_urgent', 'gtd_waiting', 'gtd_done', 'gtd_trash']);
    expect(detail.members).toEqual([{ id: alice.user.id, name: 'Alice Martin', email: ALICE.email, avatar_url: null, role: 'owner' }]);
  });

  it.each([
    ['an organisation project by a member', 'bob', true, 200],
    ['a project in an organisation one is not in', 'alice', false, 404],
  ])('creates %s', async (_n, who, inOrg, status) => {
    const { alice, bob } = await world();
    const orgs = (await alice.call('GET', '/api/organisations')).json as any[];
    const org = orgs.find((o) => (inOrg ? o.name === DEMO.org : o.name !== DEMO.org)) ?? { id: 'nope' };
    const client = who === 'bob' ? bob : alice;
    const r = await client.call('POST', '/api/projects', { name: 'Org', orgId: org.id });
    expect(r.status).toBe(status);
    if (status === 200) expect(r.json).toMatchObject({ owner_type: 'organisation', owner_id: org.id });
  });

  it('answers 404 for a project the user cannot see', async () => {
    const { bob, perso } = await world();
    expect((await bob.call('GET', `/api/projects/${perso.id}`)).status).toBe(404);
  });
});

describe('role and refusal rules', () => {
  it.each([
    ['rename', 'PATCH', '', { name: 'X' }],
    ['add a label', 'POST', '/labels', { name: 'X', color: '#123456' }],
    ['delete', 'DELETE', '', undefined],
    ['set the AI configuration', 'PUT', '/ai-config', { ai_base_url: 'http://x' }],
  ])('a read-only shared project refuses to %s with the shared-project code', async (_n, method, suffix, body) => {
    const { alice, bob, fete } = await world();
    for (const who of [alice, bob]) {
      const r = await who.call(method, `/api/projects/${fete.id}${suffix}`, body);
      expect([r.status, r.json]).toEqual([403, { error: 'shared_project_requires_membership' }]);
    }
  });

  it('unfreezes once the owner is up to date, or once the owner removes the other members', async () => {
    const { alice, bob, fete } = await world();
    await control.setMembership(s.url, BOB.email, { active: true });
    expect((await alice.call('GET', `/api/projects/${fete.id}`)).json.read_only).toBe(false);
    await control.setMembership(s.url, BOB.email, { active: false });
    expect((await bob.call('DELETE', `/api/projects/${fete.id}/members/${alice.user.id}`)).status).toBe(200);
    const after = (await bob.call('GET', `/api/projects/${fete.id}`)).json;
    expect([after.read_only, after.member_count]).toEqual([false, 1]);
    expect((await bob.call('PATCH', `/api/projects/${fete.id}`, { name: 'Fête' })).status).toBe(200);
  });

  it.each([
    ['a viewer writes a card', 'viewer', 'POST', (p: any) => `/api/columns/${p.columns[0].id}/cards`, { title: 'x' }, 403],
    ['a viewer reads cards', 'viewer', 'GET', (p: any) => `/api/columns/${p.columns[0].id}/cards`, undefined, 200],
    ['an editor writes a card', 'editor', 'POST', (p: any) => `/api/columns/${p.columns[0].id}/cards`, { title: 'x' }, 200],
    ['an editor renames the project', 'editor', 'PATCH', (p: any) => `/api/projects/${p.id}`, { name: 'x' }, 403],
    ['an editor adds a member', 'editor', 'POST', (p: any) => `/api/projects/${p.id}/members`, { userId: 'u1', role: 'viewer' }, 403],
    ['an editor deletes the project', 'editor', 'DELETE', (p: any) => `/api/projects/${p.id}`, undefined, 403],
  ])('%s', async (_n, role, method, path, body, status) => {
    const { alice, bob } = await world();
    const p = (await alice.call('POST', '/api/projects', { name: 'Partagé' })).json;
    expect((await alice.call('POST', `/api/projects/${p.id}/members`, { userId: bob.user.id, role })).status).toBe(200);
    const r = await bob.call(method, path(p), body);
    expect(r.status).toBe(status);
    if (status === 403) expect(r.json?.error).toBeUndefined();
  });

  it('refuses sharing without an up-to-date membership with the membership code', async () => {
    const { alice, bob } = await world();
    const bobProject = ((await bob.call('GET', '/api/projects')).json as any[]).find((p) => p.name === DEMO.bobPersonal);
    const r = await bob.call('POST', `/api/projects/${bobProject.id}/members`, { userId: alice.user.id, role: 'viewer' });
    expect([r.status, r.json]).toEqual([403, { error: 'membership_required' }]);
    await control.setMembership(s.url, BOB.email, { enforced: false });
    expect((await bob.call('POST', `/api/projects/${bobProject.id}/members`, { userId: alice.user.id, role: 'viewer' })).status).toBe(200);
  });

  it('manages member roles and refuses bad ones', async () => {
    const { alice, bob, perso } = await world();
    const add = (body: unknown) => alice.call('POST', `/api/projects/${perso.id}/members`, body);
    expect((await add({ userId: bob.user.id, role: 'owner' })).status).toBe(400);
    expect((await add({ userId: 'nobody', role: 'viewer' })).status).toBe(404);
    expect((await add({ userId: bob.user.id, role: 'viewer' })).status).toBe(200);
    expect((await add({ userId: bob.user.id, role: 'viewer' })).status).toBe(400);
    expect((await alice.call('PATCH', `/api/projects/${perso.id}/members/${bob.user.id}`, { role: 'editor' })).status).toBe(200);
    const members = (await alice.call('GET', `/api/projects/${perso.id}`)).json.members.map((m: any) => [m.email, m.role]);
    expect(members).toEqual([[ALICE.email, 'owner'], [BOB.email, 'editor']]);
    expect((await alice.call('PATCH', `/api/projects/${perso.id}/members/${alice.user.id}`, { role: 'viewer' })).status).toBe(400);
  });

  it("lists an organisation project's own members apart from the organisation's; each listed role can be changed", async () => {
    const { alice, bob, site } = await world();
    const detail = async () => (await alice.call('GET', `/api/projects/${site.id}`)).json;
    const org = (await alice.call('GET', `/api/organisations/${site.owner_id}`)).json;
    expect(org.members.map((m: any) => [m.email, m.role])).toEqual([[ALICE.email, 'owner'], [BOB.email, 'member']]);
    // Bob opens the project through the organisation, but is not one of its members.
    expect((await detail()).members.map((m: any) => [m.email, m.role])).toEqual([[ALICE.email, 'owner']]);
    expect((await bob.call('GET', `/api/projects/${site.id}`)).status).toBe(200);
    expect((await alice.call('PATCH', `/api/projects/${site.id}/members/${bob.user.id}`, { role: 'viewer' })).status).toBe(404);

    expect((await alice.call('POST', `/api/projects/${site.id}/members`, { userId: bob.user.id, role: 'viewer' })).status).toBe(200);
    expect((await detail()).members.map((m: any) => [m.email, m.role])).toEqual([[ALICE.email, 'owner'], [BOB.email, 'viewer']]);
    // Every role the list shows, other than the owner's, can be changed.
    for (const m of (await detail()).members.filter((x: any) => x.role !== 'owner')) {
      const r = await alice.call('PATCH', `/api/projects/${site.id}/members/${m.id}`, { role: 'editor' });
      expect([m.email, r.status]).toEqual([m.email, 200]);
    }
    expect((await detail()).members.map((m: any) => [m.email, m.role])).toEqual([[ALICE.email, 'owner'], [BOB.email, 'editor']]);
    expect(((await bob.call('GET', '/api/projects')).json as any[]).find((p) => p.id === site.id).my_role).toBe('editor');
  });
});

describe('labels and columns', () => {
  it('creates, edits and deletes labels, and takes them off cards', async () => {
    const { alice, perso } = await world();
    const created = await alice.call('POST', `/api/projects/${perso.id}/labels`, { name: ' Santé ', color: '#10b981' });
    expect(created.json).toEqual({ id: expect.any(String), name: 'Santé', color: '#10b981' });
    expect((await alice.call('POST', `/api/projects/${perso.id}/labels`, { name: 'x', color: 'red' })).status).toBe(400);
    expect((await alice.call('PATCH', `/api/labels/${created.json.id}`, { name: 'Sport', color: '#000000' })).status).toBe(200);
    const inbox = perso.columns[0].id;
    const card = (await alice.call('GET', `/api/columns/${inbox}/cards`)).json[0];
    await alice.call('POST', `/api/cards/${card.id}/labels`, { labelId: created.json.id });
    expect((await alice.call('DELETE', `/api/labels/${created.json.id}`)).json).toEqual({ ok: true });
    const labels = (await alice.call('GET', `/api/projects/${perso.id}/labels`)).json.map((l: any) => l.name);
    expect(labels).not.toContain('Sport');
    expect((await alice.call('GET', `/api/cards/${card.id}`)).json.labels.map((l: any) => l.name)).not.toContain('Sport');
  });

  it('renames a column, an empty name included', async () => {
    const { alice, perso } = await world();
    for (const name of ['Boîte', '']) {
      expect((await alice.call('PATCH', `/api/columns/${perso.columns[0].id}`, { name })).status).toBe(200);
      expect((await alice.call('GET', `/api/projects/${perso.id}`)).json.columns[0].name).toBe(name);
    }
  });

  it('deleting a project takes its columns and cards, and leaves the preferences to the client', async () => {
    const { alice, perso } = await world();
    await alice.call('PATCH', '/api/users/me/prefs', { preferredProjectId: perso.id });
    expect((await alice.call('DELETE', `/api/projects/${perso.id}`)).status).toBe(200);
    expect((await alice.call('GET', `/api/columns/${perso.columns[0].id}/cards`)).status).toBe(404);
    expect((await alice.call('GET', '/api/users/me/prefs')).json.preferredProjectId).toBe(perso.id);
  });

  it.each([
    ['a new name only keeps the description', { name: 'Perso' }, 'Mes affaires à moi'],
    ['a new description replaces it', { name: 'Perso', description: ' Autre ' }, 'Autre'],
  ])('project edit: %s', async (_n, body, description) => {
    const { alice, perso } = await world();
    expect((await alice.call('PATCH', `/api/projects/${perso.id}`, body)).json).toMatchObject({ name: 'Perso', description });
    expect((await alice.call('PATCH', `/api/projects/${perso.id}`, { description: 'x' })).status).toBe(400);
  });
});
