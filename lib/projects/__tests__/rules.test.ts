import { describe, expect, it } from 'vitest';
import type { Project } from '../../records';
import {
  candidatesOf,
  creatableIn,
  groupProjects,
  orgMemberActions,
  orgRights,
  orgRoleOptions,
  projectAfterRemoval,
  projectBody,
  projectMemberActions,
  roleColor,
  PROJECT_ROLE_COLORS,
  ORG_ROLE_COLORS,
  toggledServerRole,
  userRoleColor,
  invitationAddress,
} from '../rules';

const p = (id: string, extra: Partial<Project> = {}): Project => ({
  id,
  name: id,
  owner_type: 'user',
  owner_id: 'u1',
  is_personal: 0,
  my_role: 'owner',
  columns: [],
  ...extra,
});

describe('project groups', () => {
  const orgs = [
    { id: 'A', name: 'Org A', my_role: 'owner' },
    { id: 'B', name: 'Org B', my_role: 'member' },
  ];
  const shape = (projects: Project[]) =>
    groupProjects(projects, orgs).map((g) => [g.kind, g.rows.map((r) => (r.orgName ? `${r.orgName}/${r.project.id}` : r.project.id))]);

  it.each([
    ['no member count: personal', [p('x')], [['personal', ['x']]]],
    ['two members, not personal: shared', [p('x', { member_count: 2 })], [['shared', ['x']]]],
    ['personal flag wins over five members', [p('x', { is_personal: 1, member_count: 5 })], [['personal', ['x']]]],
    ['personal and owned by an organisation: both groups', [p('x', { is_personal: 1, owner_type: 'organisation', owner_id: 'A' })], [['personal', ['x']], ['organisations', ['Org A/x']]]],
    [
      'organisations A, B, A: A named twice',
      [p('1', { owner_type: 'organisation', owner_id: 'A' }), p('2', { owner_type: 'organisation', owner_id: 'B' }), p('3', { owner_type: 'organisation', owner_id: 'A' })],
      [['organisations', ['Org A/1', 'Org B/2', 'Org A/3']]],
    ],
    [
      'adjacent projects of one organisation: one heading',
      [p('1', { owner_type: 'organisation', owner_id: 'A' }), p('2', { owner_type: 'organisation', owner_id: 'A' })],
      [['organisations', ['Org A/1', '2']]],
    ],
    ['an organisation not in the store: no heading', [p('1', { owner_type: 'organisation', owner_id: 'Z' })], [['organisations', ['1']]]],
    ['an unknown owner type: nowhere', [p('1', { owner_type: 'team', member_count: 3 })], []],
    ['server order within a group', [p('b'), p('a', { member_count: 3 }), p('c')], [['personal', ['b', 'c']], ['shared', ['a']]]],
  ])('%s', (_, projects, want) => expect(shape(projects as Project[])).toEqual(want));

  it('offers only the organisations where the user is owner or admin', () => {
    expect(creatableIn([...orgs, { id: 'C', name: 'C', my_role: 'admin' }]).map((o) => o.id)).toEqual(['A', 'C']);
  });

  it.each([
    ['  Nom  ', '  ', undefined, { name: 'Nom' }],
    ['Nom', ' une ligne ', null, { name: 'Nom', description: 'une ligne' }],
    ['Nom', '', 'A', { name: 'Nom', orgId: 'A' }],
  ])('body of %j %j %j', (name, description, org, want) => expect(projectBody(name, description, org)).toEqual(want));
});

describe('the project after a deletion', () => {
  const mine = p('mine', { is_personal: 1 });
  const other = p('other');
  it.each([
    ['current deleted, none preferred: the personal project', [other, mine], '', 'gone', { next: 'mine', clearPreferred: false, currentGone: true }],
    ['current deleted, another preferred: the preferred one', [mine, other], 'other', 'gone', { next: 'other', clearPreferred: false, currentGone: true }],
    ['current and preferred deleted', [other, mine], 'gone', 'gone', { next: 'mine', clearPreferred: true, currentGone: true }],
    ['preferred deleted, current stays', [other, mine], 'gone', 'other', { next: 'other', clearPreferred: true, currentGone: false }],
    ['nothing left', [], 'gone', 'gone', { next: null, clearPreferred: true, currentGone: true }],
    ['another project deleted', [mine, other], '', 'other', { next: 'other', clearPreferred: false, currentGone: false }],
  ])('%s', (_, remaining, preferred, current, want) => {
    const r = projectAfterRemoval(remaining as Project[], preferred, current);
    expect({ ...r, next: r.next?.id ?? null }).toEqual(want);
  });
});

describe('rights on project members', () => {
  it.each([
    ['an editor', { id: 'x', role: 'editor' }, true],
    ['a viewer', { id: 'x', role: 'viewer' }, true],
    ['an admin', { id: 'x', role: 'admin' }, true],
    ['an owner', { id: 'x', role: 'owner' }, false],
    ['the own row', { id: 'me', role: 'editor' }, false],
  ])('%s: change and remove %s', (_, member, open) => {
    expect(projectMemberActions(member, 'me')).toEqual({ changeRole: open, remove: open });
  });

  it.each([
    ['owner', '#A00000'],
    ['admin', '#A00000'],
    ['editor', '#2563eb'],
    ['viewer', '#6b7280'],
    ['guest', '#6b7280'],
    ['constructor', '#6b7280'],
  ])('role %s is drawn in %s', (role, color) => expect(roleColor(PROJECT_ROLE_COLORS, role)).toBe(color));

  it('candidates are the organisation members not in the project, in their order', () => {
    expect(candidatesOf([{ id: 'c' }, { id: 'a' }, { id: 'b' }], [{ id: 'a' }]).map((m) => m.id)).toEqual(['c', 'b']);
  });
});

describe('rights on organisations', () => {
  it.each([
    // my_role, server role, manage, change roles, delete
    ['owner', 'user', true, true, true],
    ['admin', 'user', true, false, false],
    ['member', 'user', false, false, false],
    ['member', 'admin', true, true, false],
    ['admin', 'admin', true, true, false],
    ['owner', 'admin', true, true, true],
    [undefined, 'user', false, false, false],
  ])('%s with server role %s: manage %s, roles %s, delete %s', (my, server, manage, changeRoles, del) => {
    expect(orgRights(my, server)).toEqual({ manage, changeRoles, delete: del });
  });

  it('never offers anything on the own row', () => {
    const all = orgRights('owner', 'admin');
    expect(orgMemberActions(all, 'me', 'me')).toEqual({ changeRole: false, remove: false });
    expect(orgMemberActions(all, 'x', 'me')).toEqual({ changeRole: true, remove: true });
    expect(orgMemberActions(orgRights('admin', 'user'), 'x', 'me')).toEqual({ changeRole: false, remove: true });
  });

  it.each([
    ['member', ['admin', 'owner']],
    ['admin', ['member', 'owner']],
    ['owner', ['member', 'admin']],
    ['guest', ['member', 'admin', 'owner']],
  ])('a %s can become %j', (role, want) => expect(orgRoleOptions(role)).toEqual(want));

  it.each([
    ['owner', '#A00000'],
    ['admin', '#d97706'],
    ['member', '#6b7280'],
    ['other', '#6b7280'],
  ])('on the organisation screen %s is %s', (role, color) => expect(roleColor(ORG_ROLE_COLORS, role)).toBe(color));

  it('invites the address trimmed and lower-cased', () => expect(invitationAddress('  Bob.Durand@Orvel.EXAMPLE ')).toBe('bob.durand@orvel.example'));
});

describe('server roles', () => {
  it.each([
    ['admin', 'user', '#D33A3A'],
    ['user', 'admin', '#6b7280'],
    ['moderator', 'admin', '#6b7280'],
  ])('a %s becomes %s, badge %s', (role, next, color) => {
    expect(toggledServerRole(role)).toBe(next);
    expect(userRoleColor(role, '#D33A3A')).toBe(color);
  });
});
