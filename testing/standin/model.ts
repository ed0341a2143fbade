// The stand-in server's in-memory world: records, sessions and the rules that the API enforces.
import { randomBytes } from 'node:crypto';

/** An answer that is not a success; `json` replaces the text body (refusals, sign-in failures). */
export class HttpError extends Error {
  constructor(
    public status: number,
    message: string,
    public json?: unknown,
  ) {
    super(message);
  }
}

export const CODE_MEMBERSHIP_REQUIRED = 'membership_required';
export const CODE_SHARED_PROJECT = 'shared_project_requires_membership';

export const refuseMembership = () =>
  new HttpError(403, 'Fonction réservée aux membres', { error: CODE_MEMBERSHIP_REQUIRED });
export const refuseSharedProject = () =>
  new HttpError(403, 'Projet partagé en lecture seule', { error: CODE_SHARED_PROJECT });
export const refuseRights = () => new HttpError(403, 'Droits insuffisants');
export const notFound = (what: string) => new HttpError(404, `${what} introuvable`);
export const badRequest = (text: string) => new HttpError(400, text);

export type ServerRole = 'admin' | 'user';
export type ProjectRole = 'owner' | 'admin' | 'editor' | 'viewer';
export type OrgRole = 'owner' | 'admin' | 'member';

export const COLUMN_TYPES = [
  'gtd_inbox',
  'gtd_someday',
  'gtd_next',
  'gtd_urgent',
  'gtd_waiting',
  'gtd_done',
  'custom',
  'gtd_trash',
] as const;
export type ColumnType = (typeof COLUMN_TYPES)[number];

/** Columns every new project starts with, in board page order, the archive last. */
export const NEW_PROJECT_COLUMNS: Array<[ColumnType, string]> = [
  ['gtd_inbox', 'Inbox'],
  ['gtd_someday', 'Someday'],
  ['gtd_next', 'Next'],
  ['gtd_urgent', 'Urgent'],
  ['gtd_waiting', 'Waiting'],
  ['gtd_done', 'Done'],
  ['gtd_trash', 'Trash'],
];

export const NOTIFICATION_TYPES = [
  'card_commented',
  'card_member_added',
  'card_due_soon',
  'card_moved',
  'inbox_message',
  'org_invitation',
] as const;

export interface AiConfig {
  ai_base_url: string | null;
  ai_api_key: string | null;
  ai_model: string | null;
  stt_base_url: string | null;
  stt_api_key: string | null;
  stt_model: string | null;
}
export const AI_CONFIG_FIELDS: Array<keyof AiConfig> = [
  'ai_base_url',
  'ai_api_key',
  'ai_model',
  'stt_base_url',
  'stt_api_key',
  'stt_model',
];

export interface Membership {
  enforced: boolean;
  active: boolean;
}

export interface UserRec {
  id: string;
  name: string;
  email: string;
  /** `hashPassword` of the password; null for an account that signs in only through the login page. */
  passwordHash: string | null;
  role: ServerRole;
  is_active: boolean;
  avatar_url: string | null;
  membership: Membership;
  prefs: Record<string, string>;
  aiConfig: AiConfig | null;
  ingestToken: string | null;
  apiToken: string | null;
  community: { day: string; used: number };
  created_at: number;
}

export interface MemberRef<R> {
  userId: string;
  role: R;
}

export interface ProjectRec {
  id: string;
  name: string;
  description: string;
  owner_type: 'user' | 'organisation';
  owner_id: string;
  is_personal: 0 | 1;
  members: MemberRef<ProjectRole>[];
  aiConfig: AiConfig | null;
  created_at: number;
}

export interface ColumnRec {
  id: string;
  project_id: string;
  name: string;
  type: ColumnType;
}

export interface CardRec {
  id: string;
  project_id: string;
  column_id: string;
  title: string;
  description: string | null;
  due_date: number | null;
  cover_attachment_id: string | null;
  stopwatch_started_at: number | null;
  stopwatch_total: number;
  labelIds: string[];
  memberIds: string[];
  created_at: number;
}

export interface LabelRec {
  id: string;
  project_id: string;
  name: string;
  color: string;
}
export interface ChecklistRec {
  id: string;
  card_id: string;
  title: string;
}
export interface ItemRec {
  id: string;
  checklist_id: string;
  text: string;
  is_done: 0 | 1;
}
export interface CommentRec {
  id: string;
  card_id: string;
  user_id: string;
  content: string;
  created_at: number;
}
export interface ActivityRec {
  id: string;
  card_id: string;
  user_id: string;
  type: string;
  data: string | null;
  created_at: number;
}
export interface FileRec {
  id: string;
  filename: string;
  mime_type: string;
  bytes: Buffer;
}
export interface AttachmentRec extends FileRec {
  card_id: string;
  created_at: number;
}
export interface NotificationRec {
  id: string;
  user_id: string;
  type: string;
  is_read: 0 | 1;
  dismissed: boolean;
  title?: string;
  card_title?: string;
  body?: string;
  card_id?: string;
  project_id?: string;
  url?: string;
  created_at: number;
}
export interface OrgRec {
  id: string;
  name: string;
  description: string;
  members: MemberRef<OrgRole>[];
  aiConfig: AiConfig | null;
  created_at: number;
}
export interface InvitationRec {
  token: string;
  org_id: string;
  email: string;
  memberRole: OrgRole;
  invited_by: string;
  created_at: number;
}
interface AccessToken {
  userId: string;
  expiresAt: number;
  sso: boolean;
}
interface RefreshToken {
  userId: string;
  sso: boolean;
}

export const DEFAULT_ACCESS_TTL_MS = 60 * 60 * 1000;
export const DEFAULT_COMMUNITY_LIMIT = 20;

const PROJECT_RANK: Record<ProjectRole, number> = { viewer: 0, editor: 1, admin: 2, owner: 3 };

export const token = (prefix: string) => `${prefix}_${randomBytes(18).toString('hex')}`;

export class Model {
  users = new Map<string, UserRec>();
  projects = new Map<string, ProjectRec>();
  columns = new Map<string, ColumnRec>();
  cards = new Map<string, CardRec>();
  labels = new Map<string, LabelRec>();
  checklists = new Map<string, ChecklistRec>();
  items = new Map<string, ItemRec>();
  comments = new Map<string, CommentRec>();
  activities = new Map<string, ActivityRec>();
  attachments = new Map<string, AttachmentRec>();
  avatars = new Map<string, FileRec>();
  notifications = new Map<string, NotificationRec>();
  orgs = new Map<string, OrgRec>();
  invitations = new Map<string, InvitationRec>();
  access = new Map<string, AccessToken>();
  refresh = new Map<string, RefreshToken>();
  ssoTokens = new Map<string, string>();

  accessTtlMs = DEFAULT_ACCESS_TTL_MS;
  communityLimit = DEFAULT_COMMUNITY_LIMIT;
  fixedNow: number | null = null;
  /** How many times the public web host's announcements feed has been read in this world. */
  feedReads = 0;
  private seq = 0;

  now(): number {
    return this.fixedNow ?? Date.now();
  }

  /** Ids are opaque strings; a prefix keeps logs readable. */
  id(prefix: string): string {
    this.seq += 1;
    return `${prefix}${this.seq}`;
  }

  // ----- users and sessions -----

  addUser(u: {
    name: string;
    email: string;
    passwordHash: string | null;
    role?: ServerRole;
    membership?: Membership;
    prefs?: Record<string, string>;
  }): UserRec {
    const rec: UserRec = {
      id: this.id('u'),
      name: u.name,
      email: u.email.toLowerCase(),
      passwordHash: u.passwordHash,
      role: u.role ?? 'user',
      is_active: true,
      avatar_url: null,
      membership: u.membership ?? { enforced: false, active: false },
      prefs: { ...(u.prefs ?? {}) },
      aiConfig: null,
      ingestToken: null,
      apiToken: null,
      community: { day: '', used: 0 },
      created_at: this.now(),
    };
    this.users.set(rec.id, rec);
    return rec;
  }

  userByEmail(email: string): UserRec | undefined {
    const wanted = email.trim().toLowerCase();
    for (const u of this.users.values()) if (u.email === wanted) return u;
    return undefined;
  }

  openSession(user: UserRec, sso: boolean) {
    const accessToken = token('at');
    const refreshToken = token('rt');
    // Token lifetimes run on real time, so fixing the clock for dates never signs anyone out.
    this.access.set(accessToken, { userId: user.id, expiresAt: Date.now() + this.accessTtlMs, sso });
    this.refresh.set(refreshToken, { userId: user.id, sso });
    return { accessToken, refreshToken };
  }

  /** Rotation: the old refresh token dies with the exchange, so a replay is refused. */
  rotate(refreshToken: string) {
    const rec = this.refresh.get(refreshToken);
    if (!rec) return null;
    const user = this.users.get(rec.userId);
    this.refresh.delete(refreshToken);
    if (!user || !user.is_active) return null;
    return this.openSession(user, rec.sso);
  }

  /** The user behind a bearer value: a live access token or the user's personal API token. */
  authenticate(bearer: string): { user: UserRec; sso: boolean } | null {
    if (!bearer) return null;
    const rec = this.access.get(bearer);
    let userId: string | undefined;
    let sso = false;
    if (rec) {
      if (rec.expiresAt <= Date.now()) return null;
      userId = rec.userId;
      sso = rec.sso;
    } else {
      for (const u of this.users.values()) if (u.apiToken && u.apiToken === bearer) userId = u.id;
    }
    const user = userId ? this.users.get(userId) : undefined;
    if (!user || !user.is_active) return null;
    return { user, sso };
  }

  expireAccessTokens(userId: string | null) {
    for (const [t, rec] of this.access) if (userId === null || rec.userId === userId) this.access.delete(t);
  }

  mintSsoToken(user: UserRec): string {
    const t = token('sso');
    this.ssoTokens.set(t, user.id);
    return t;
  }

  upToDate(userId: string): boolean {
    const u = this.users.get(userId);
    return !!u && (!u.membership.enforced || u.membership.active);
  }

  requireMembership(user: UserRec) {
    if (!this.upToDate(user.id)) throw refuseMembership();
  }

  userView(u: UserRec) {
    return {
      id: u.id,
      name: u.name,
      email: u.email,
      avatar_url: u.avatar_url,
      role: u.role,
      is_active: u.is_active,
    };
  }

  personView(userId: string) {
    const u = this.users.get(userId);
    return { id: userId, name: u?.name ?? '', email: u?.email ?? '', avatar_url: u?.avatar_url ?? null };
  }

  deleteUser(userId: string) {
    for (const p of [...this.projects.values()]) {
      p.members = p.members.filter((m) => m.userId !== userId);
      if (p.owner_type === 'user' && (p.owner_id === userId || p.members.length === 0)) this.deleteProject(p.id);
    }
    for (const o of [...this.orgs.values()]) {
      o.members = o.members.filter((m) => m.userId !== userId);
      if (o.members.length === 0) this.deleteOrg(o.id);
    }
    for (const c of this.cards.values()) c.memberIds = c.memberIds.filter((id) => id !== userId);
    for (const [id, n] of this.notifications) if (n.user_id === userId) this.notifications.delete(id);
    this.expireAccessTokens(userId);
    for (const [t, r] of this.refresh) if (r.userId === userId) this.refresh.delete(t);
    this.users.delete(userId);
  }

  // ----- organisations -----

  orgRole(org: OrgRec, userId: string): OrgRole | null {
    return org.members.find((m) => m.userId === userId)?.role ?? null;
  }

  orgFor(id: string, user: UserRec): { org: OrgRec; role: OrgRole } {
    const org = this.orgs.get(id);
    const role = org ? this.orgRole(org, user.id) : null;
    if (!org || !role) throw notFound('Organisation');
    return { org, role };
  }

  addOrg(name: string, description: string, ownerId: string): OrgRec {
    const org: OrgRec = {
      id: this.id('o'),
      name,
      description,
      members: [{ userId: ownerId, role: 'owner' }],
      aiConfig: null,
      created_at: this.now(),
    };
    this.orgs.set(org.id, org);
    return org;
  }

  orgView(org: OrgRec, userId: string) {
    return { id: org.id, name: org.name, description: org.description, my_role: this.orgRole(org, userId) };
  }

  orgDetail(org: OrgRec, userId: string) {
    return {
      ...this.orgView(org, userId),
      members: org.members.map((m) => ({ ...this.personView(m.userId), role: m.role })),
    };
  }

  deleteOrg(id: string) {
    for (const p of [...this.projects.values()])
      if (p.owner_type === 'organisation' && p.owner_id === id) this.deleteProject(p.id);
    for (const [t, inv] of this.invitations) if (inv.org_id === id) this.invitations.delete(t);
    this.orgs.delete(id);
  }

  // ----- projects -----

  addProject(p: {
    name: string;
    description?: string;
    ownerId: string;
    orgId?: string;
    personal?: boolean;
  }): ProjectRec {
    const rec: ProjectRec = {
      id: this.id('p'),
      name: p.name,
      description: p.description ?? '',
      owner_type: p.orgId ? 'organisation' : 'user',
      owner_id: p.orgId ?? p.ownerId,
      is_personal: p.personal ? 1 : 0,
      members: [{ userId: p.ownerId, role: 'owner' }],
      aiConfig: null,
      created_at: this.now(),
    };
    this.projects.set(rec.id, rec);
    for (const [type, name] of NEW_PROJECT_COLUMNS) this.addColumn(rec.id, type, name);
    return rec;
  }

  addColumn(projectId: string, type: ColumnType, name: string): ColumnRec {
    const col: ColumnRec = { id: this.id('col'), project_id: projectId, name, type };
    this.columns.set(col.id, col);
    return col;
  }

  /** Everyone who can open the project: its own members, then the owning organisation's. */
  effectiveMembers(p: ProjectRec): MemberRef<ProjectRole>[] {
    const list = [...p.members];
    if (p.owner_type === 'organisation') {
      const org = this.orgs.get(p.owner_id);
      const fromOrg: Record<OrgRole, ProjectRole> = { owner: 'owner', admin: 'admin', member: 'editor' };
      for (const m of org?.members ?? [])
        if (!list.some((x) => x.userId === m.userId)) list.push({ userId: m.userId, role: fromOrg[m.role] });
    }
    return list.filter((m) => this.users.has(m.userId));
  }

  /** The project's own members, whose roles the project keeps. */
  ownMembers(p: ProjectRec): MemberRef<ProjectRole>[] {
    return p.members.filter((m) => this.users.has(m.userId));
  }

  projectRole(p: ProjectRec, userId: string): ProjectRole | null {
    return this.effectiveMembers(p).find((m) => m.userId === userId)?.role ?? null;
  }

  /** Shared projects freeze when none of their owners keeps an up-to-date membership. */
  isReadOnly(p: ProjectRec): boolean {
    const members = this.effectiveMembers(p);
    if (members.length <= 1) return false;
    return !members.some((m) => m.role === 'owner' && this.upToDate(m.userId));
  }

  /** The project as the user may see it; 404 for outsiders, so ids of others' projects reveal nothing. */
  projectFor(id: string, user: UserRec): { project: ProjectRec; role: ProjectRole } {
    const project = this.projects.get(id);
    const role = project ? this.projectRole(project, user.id) : null;
    if (!project || !role) throw notFound('Projet');
    return { project, role };
  }

  /** Guard of every write: read-only freeze first, then the role. */
  checkWrite(project: ProjectRec, role: ProjectRole, min: ProjectRole = 'editor') {
    if (this.isReadOnly(project)) throw refuseSharedProject();
    if (PROJECT_RANK[role] < PROJECT_RANK[min]) throw refuseRights();
  }

  writableProject(id: string, user: UserRec, min: ProjectRole = 'editor'): ProjectRec {
    const { project, role } = this.projectFor(id, user);
    this.checkWrite(project, role, min);
    return project;
  }

  projectColumns(projectId: string): ColumnRec[] {
    return [...this.columns.values()].filter((c) => c.project_id === projectId);
  }

  projectView(p: ProjectRec, userId: string) {
    return {
      id: p.id,
      name: p.name,
      description: p.description,
      owner_type: p.owner_type,
      owner_id: p.owner_id,
      is_personal: p.is_personal,
      member_count: this.ownMembers(p).length,
      my_role: this.projectRole(p, userId),
      read_only: this.isReadOnly(p),
      columns: this.projectColumns(p.id).map((c) => ({ id: c.id, name: c.name, type: c.type })),
      created_at: p.created_at,
    };
  }

  /**
   * The detail lists the project's own members only: those are the ones whose role can be changed or who can be
   * removed. Members of the owning organisation who are not among them open it through the organisation and are
   * listed by the organisation.
   */
  projectDetail(p: ProjectRec, userId: string) {
    return {
      ...this.projectView(p, userId),
      members: this.ownMembers(p).map((m) => ({ ...this.personView(m.userId), role: m.role })),
    };
  }

  visibleProjects(userId: string): ProjectRec[] {
    return [...this.projects.values()].filter((p) => this.projectRole(p, userId) !== null);
  }

  deleteProject(id: string) {
    for (const c of [...this.cards.values()]) if (c.project_id === id) this.deleteCard(c.id);
    for (const [cid, col] of this.columns) if (col.project_id === id) this.columns.delete(cid);
    for (const [lid, l] of this.labels) if (l.project_id === id) this.labels.delete(lid);
    this.projects.delete(id);
  }

  labelView(l: LabelRec) {
    return { id: l.id, name: l.name, color: l.color };
  }

  // ----- cards -----

  /** A card and the project behind it, for a user who can at least read it. */
  cardFor(id: string, user: UserRec) {
    const card = this.cards.get(id);
    if (!card) throw notFound('Carte');
    const project = this.projects.get(card.project_id);
    const role = project ? this.projectRole(project, user.id) : null;
    if (!project || !role) throw notFound('Carte');
    return { card, project, role };
  }

  writableCard(id: string, user: UserRec) {
    const found = this.cardFor(id, user);
    this.checkWrite(found.project, found.role);
    return found.card;
  }

  addCard(columnId: string, fields: { title: string; description?: string | null; due_date?: number | null }, userId: string) {
    const col = this.columns.get(columnId)!;
    const card: CardRec = {
      id: this.id('c'),
      project_id: col.project_id,
      column_id: col.id,
      title: fields.title,
      description: fields.description ?? null,
      due_date: fields.due_date ?? null,
      cover_attachment_id: null,
      stopwatch_started_at: null,
      stopwatch_total: 0,
      labelIds: [],
      memberIds: [],
      created_at: this.now(),
    };
    this.cards.set(card.id, card);
    this.logActivity(card.id, userId, 'card_created');
    return card;
  }

  logActivity(cardId: string, userId: string, type: string, data?: Record<string, unknown>) {
    const a: ActivityRec = {
      id: this.id('act'),
      card_id: cardId,
      user_id: userId,
      type,
      data: data ? JSON.stringify(data) : null,
      created_at: this.now(),
    };
    this.activities.set(a.id, a);
  }

  cardChecklists(cardId: string) {
    return [...this.checklists.values()]
      .filter((cl) => cl.card_id === cardId)
      .map((cl) => ({
        id: cl.id,
        title: cl.title,
        items: [...this.items.values()]
          .filter((i) => i.checklist_id === cl.id)
          .map((i) => ({ id: i.id, text: i.text, is_done: i.is_done })),
      }));
  }

  cardList(c: CardRec) {
    const items = this.cardChecklists(c.id).flatMap((cl) => cl.items);
    return {
      id: c.id,
      title: c.title,
      description: c.description,
      column_id: c.column_id,
      due_date: c.due_date,
      labels: c.labelIds.map((id) => this.labels.get(id)).filter((l) => !!l).map((l) => this.labelView(l!)),
      members: c.memberIds.map((id) => {
        const p = this.personView(id);
        return { id: p.id, name: p.name, avatar_url: p.avatar_url };
      }),
      cover_attachment_id: c.cover_attachment_id,
      stopwatch_started_at: c.stopwatch_started_at,
      stopwatch_total: c.stopwatch_total,
      checklist_total: items.length,
      checklist_done: items.filter((i) => i.is_done === 1).length,
      comment_count: [...this.comments.values()].filter((x) => x.card_id === c.id).length,
      created_at: c.created_at,
    };
  }

  cardDetail(c: CardRec) {
    return {
      ...this.cardList(c),
      project_id: c.project_id,
      checklists: this.cardChecklists(c.id),
      attachments: [...this.attachments.values()]
        .filter((a) => a.card_id === c.id)
        .map((a) => this.attachmentView(a)),
    };
  }

  attachmentView(a: AttachmentRec) {
    return { id: a.id, filename: a.filename, mime_type: a.mime_type, size: a.bytes.length, created_at: a.created_at };
  }

  commentView(c: CommentRec) {
    return { id: c.id, content: c.content, user_name: this.users.get(c.user_id)?.name ?? null, user_id: c.user_id, created_at: c.created_at };
  }

  activityView(a: ActivityRec) {
    return { id: a.id, type: a.type, data: a.data, user_name: this.users.get(a.user_id)?.name ?? null, created_at: a.created_at };
  }

  deleteCard(id: string) {
    for (const [cid, cl] of this.checklists)
      if (cl.card_id === id) {
        for (const [iid, i] of this.items) if (i.checklist_id === cid) this.items.delete(iid);
        this.checklists.delete(cid);
      }
    for (const map of [this.comments, this.activities, this.attachments] as Map<string, { card_id: string }>[])
      for (const [k, v] of map) if (v.card_id === id) map.delete(k);
    for (const n of this.notifications.values()) if (n.card_id === id) n.card_id = undefined;
    this.cards.delete(id);
  }

  /** Stopping adds the finished run, in whole seconds, to the card's total. */
  stopStopwatch(c: CardRec) {
    if (c.stopwatch_started_at !== null) {
      c.stopwatch_total += Math.max(0, Math.floor((this.now() - c.stopwatch_started_at) / 1000));
      c.stopwatch_started_at = null;
    }
    return c.stopwatch_total;
  }

  // ----- notifications -----

  notify(n: Omit<NotificationRec, 'id' | 'is_read' | 'dismissed' | 'created_at'> & { created_at?: number }) {
    const rec: NotificationRec = { is_read: 0, dismissed: false, ...n, id: this.id('n'), created_at: n.created_at ?? this.now() };
    this.notifications.set(rec.id, rec);
    return rec;
  }

  /** Card events reach the card's other members, never the one who acted. */
  notifyCardMembers(card: CardRec, actorId: string, type: string, body?: string, only?: string[]) {
    for (const uid of only ?? card.memberIds)
      if (uid !== actorId && this.users.has(uid))
        this.notify({ user_id: uid, type, card_title: card.title, card_id: card.id, project_id: card.project_id, body });
  }

  notificationView(n: NotificationRec) {
    const p = n.project_id ? this.projects.get(n.project_id) : undefined;
    const v: Record<string, unknown> = { id: n.id, type: n.type, is_read: n.is_read, created_at: n.created_at };
    for (const k of ['title', 'card_title', 'body', 'card_id', 'project_id', 'url'] as const) if (n[k] !== undefined) v[k] = n[k];
    if (p) {
      v.project_name = p.name;
      v.project_owner_id = p.owner_id;
      v.owner_type = p.owner_type;
    }
    return v;
  }

  userNotifications(userId: string, dismissed: boolean) {
    return [...this.notifications.values()]
      .filter((n) => n.user_id === userId && n.dismissed === dismissed)
      .sort((a, b) => b.created_at - a.created_at || (a.id < b.id ? 1 : -1))
      .map((n) => this.notificationView(n));
  }

  // ----- community AI -----

  communityStatus(user: UserRec) {
    const day = new Date(this.now()).toISOString().slice(0, 10);
    if (user.community.day !== day) user.community = { day, used: 0 };
    return {
      available: this.upToDate(user.id),
      remaining: Math.max(0, this.communityLimit - user.community.used),
      limit: this.communityLimit,
    };
  }
}
