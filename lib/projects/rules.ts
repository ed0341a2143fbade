// Rules of the project list, project settings, organisations and user administration that need no
// screen: grouping, request bodies, the rights on members and roles, and the project that
// follows a deletion.
import { chooseProject } from '../board/projectChoice';
import { memberCount, type Project } from '../records';

/** What these rules read of an organisation. */
export interface OrgLike {
  id: string;
  name: string;
  my_role: string;
}

// ---- project list ----------------------------------------------------------------------------

export type ProjectGroupKind = 'personal' | 'shared' | 'organisations';

export interface ProjectGroupRow {
  project: Project;
  /** The organisation's name shown above this row, when it starts a run of that organisation. */
  orgName: string | null;
}

export interface ProjectGroup {
  kind: ProjectGroupKind;
  rows: ProjectGroupRow[];
}

export const isPersonalGroup = (p: Project) => !!p.is_personal || (p.owner_type === 'user' && memberCount(p) <= 1);
export const isSharedGroup = (p: Project) => !p.is_personal && p.owner_type === 'user' && memberCount(p) > 1;
export const isOrganisationGroup = (p: Project) => p.owner_type === 'organisation';

/** The three groups in order, those without projects left out; rows keep the server's order. */
export function groupProjects(projects: readonly Project[], orgs: readonly OrgLike[]): ProjectGroup[] {
  const names = new Map(orgs.map((o) => [o.id, o.name]));
  const plain = (test: (p: Project) => boolean) => projects.filter(test).map((project) => ({ project, orgName: null }));
  const orgRows = projects.filter(isOrganisationGroup).map((project, i, all) => {
    const starts = i === 0 || all[i - 1].owner_id !== project.owner_id;
    return { project, orgName: starts ? names.get(project.owner_id) ?? null : null };
  });
  const groups: ProjectGroup[] = [
    { kind: 'personal', rows: plain(isPersonalGroup) },
    { kind: 'shared', rows: plain(isSharedGroup) },
    { kind: 'organisations', rows: orgRows },
  ];
  return groups.filter((g) => g.rows.length > 0);
}

/** Organisations in which the user may create a project. */
export function creatableIn<O extends OrgLike>(orgs: readonly O[]): O[] {
  return orgs.filter((o) => o.my_role === 'owner' || o.my_role === 'admin');
}

/** Name and description trimmed, the description (and the organisation) left out when empty. */
export function projectBody(name: string, description: string, orgId?: string | null): Record<string, string> {
  const body: Record<string, string> = { name: name.trim() };
  const d = description.trim();
  if (d) body.description = d;
  if (orgId) body.orgId = orgId;
  return body;
}

export interface AfterRemoval {
  /** The project the board shows next, or null when nothing is left. */
  next: Project | null;
  /** The preferred project is gone: the preference becomes empty. */
  clearPreferred: boolean;
  /** The current project is gone: the store must change. */
  currentGone: boolean;
}

/**
 * After projects went away (deleted, or with their organisation): the board's own choice over
 * what is left, so the board never goes on loading a project that no longer exists.
 */
export function projectAfterRemoval(
  remaining: readonly Project[],
  preferredProjectId: string | null | undefined,
  currentProjectId: string | null | undefined,
): AfterRemoval {
  const listed = (id: string | null | undefined) => !!id && remaining.some((p) => p.id === id);
  const clearPreferred = !!preferredProjectId && !listed(preferredProjectId);
  const currentGone = !!currentProjectId && !listed(currentProjectId);
  const { chosen } = chooseProject(remaining, clearPreferred ? '' : preferredProjectId, currentProjectId);
  return { next: chosen, clearPreferred, currentGone };
}

// ---- project settings ------------------------------------------------------------------------

export const LABEL_EDIT_COLORS = ['#ef4444', '#f97316', '#eab308', '#22c55e', '#3b82f6', '#8b5cf6', '#ec4899', '#6b7280'] as const;
export const PROJECT_ROLE_COLORS: Record<string, string> = { owner: '#A00000', admin: '#A00000', editor: '#2563eb', viewer: '#6b7280' };
export const MEMBER_ROLE_CHOICES = ['viewer', 'editor'] as const;
export const GREY = '#6b7280';

export const roleColor = (table: Record<string, string>, role: string) =>
  Object.prototype.hasOwnProperty.call(table, role) ? table[role] : GREY;

/** On a project member's row: neither the user's own row nor an owner's can be changed or removed. */
export function projectMemberActions(member: { id: string; role: string }, userId: string | null | undefined) {
  const open = member.id !== userId && member.role !== 'owner';
  return { changeRole: open, remove: open };
}

/** Organisation members who are not in the project yet, in the organisation's order. */
export function candidatesOf<T extends { id: string }>(orgMembers: readonly T[], projectMembers: readonly { id: string }[]): T[] {
  const inProject = new Set(projectMembers.map((m) => m.id));
  return orgMembers.filter((m) => !inProject.has(m.id));
}

// ---- organisations ---------------------------------------------------------------------------

export const ORG_ROLES = ['member', 'admin', 'owner'] as const;
export const ORG_ROLE_COLORS: Record<string, string> = { owner: '#A00000', admin: '#d97706', member: GREY };

export function orgListRoleColors(brand: string): Record<string, string> {
  return { owner: brand, admin: '#2563eb', member: GREY };
}

export interface OrgRights {
  manage: boolean;
  changeRoles: boolean;
  delete: boolean;
}

/** The rights on an organisation screen, from the user's role in it and the server role. */
export function orgRights(myRole: string | null | undefined, serverRole: string | null | undefined): OrgRights {
  const serverAdmin = serverRole === 'admin';
  return {
    manage: myRole === 'owner' || myRole === 'admin' || serverAdmin,
    changeRoles: myRole === 'owner' || serverAdmin,
    delete: myRole === 'owner',
  };
}

/** What a member's row offers: never anything on one's own row. */
export function orgMemberActions(rights: OrgRights, memberId: string, userId: string | null | undefined) {
  const own = memberId === userId;
  return { changeRole: rights.changeRoles && !own, remove: rights.manage && !own };
}

/** Roles offered for a member: the others, in their order. */
export function orgRoleOptions(current: string): string[] {
  return ORG_ROLES.filter((r) => r !== current);
}

export const invitationAddress = (text: string) => text.trim().toLowerCase();

// ---- user administration ---------------------------------------------------------------------

export const USER_ROLE_GREY = GREY;

export function userRoleColor(role: string, brand: string): string {
  return role === 'admin' ? brand : GREY;
}

/** An administrator becomes a user; anybody else becomes an administrator. */
export function toggledServerRole(role: string): 'admin' | 'user' {
  return role === 'admin' ? 'user' : 'admin';
}
