// Server records of the board, cards, projects, organisations and notifications, and the
// endpoints that read and write them. Every id that goes into a path is percent-encoded, so an
// id that comes from outside data (a notification, a link) can never reach another endpoint.

export type ColumnType =
  | 'gtd_inbox'
  | 'gtd_someday'
  | 'gtd_next'
  | 'gtd_urgent'
  | 'gtd_waiting'
  | 'gtd_done'
  | 'custom'
  | 'gtd_trash';

export interface Label {
  id: string;
  name: string;
  color: string;
}

export interface CardMember {
  id: string;
  name: string;
  avatar_url?: string | null;
  email?: string;
  role?: string;
}

/** A card as column lists hold it. */
export interface Card {
  id: string;
  title: string;
  description?: string | null;
  column_id: string;
  due_date?: number | null;
  labels?: Label[];
  members?: CardMember[];
  cover_attachment_id?: string | null;
  stopwatch_started_at?: number | null;
  stopwatch_total?: number;
  checklist_total?: number;
  checklist_done?: number;
  comment_count?: number;
  created_at?: number;
}

export interface ChecklistItem {
  id: string;
  text: string;
  is_done: number;
}

export interface Checklist {
  id: string;
  title: string;
  items: ChecklistItem[];
}

export interface Attachment {
  id: string;
  filename: string;
  mime_type: string;
  size: number;
}

/** The full card, as GET /api/cards/{id} answers it. */
export interface CardDetailRecord {
  id: string;
  title: string;
  description?: string | null;
  column_id: string;
  project_id: string;
  due_date?: number | null;
  cover_attachment_id?: string | null;
  stopwatch_started_at?: number | null;
  stopwatch_total?: number;
  created_at?: number;
  labels: Label[];
  members: CardMember[];
  checklists: Checklist[];
  attachments?: Attachment[];
}

export interface Comment {
  id: string;
  content: string;
  user_name?: string | null;
  created_at: number;
}

export interface Activity {
  id: string;
  type: string;
  data?: string | null;
  user_name?: string | null;
  created_at: number;
}

export interface CardSearchHit {
  id: string;
  title: string;
  column_name: string;
}

export interface StopwatchStopResult {
  total: number;
}

/** Body of PATCH /api/cards/{id}: only the fields being changed. */
export interface CardUpdate {
  title?: string;
  description?: string;
  due_date?: number | null;
  column_id?: string;
  cover_attachment_id?: string | null;
}

export interface Column {
  id: string;
  name: string;
  type: ColumnType | string;
}

export interface ColumnWithCards extends Column {
  cards: Card[];
}

export interface ProjectMember {
  id: string;
  name: string;
  email: string;
  avatar_url: string | null;
  role: 'owner' | 'admin' | 'editor' | 'viewer' | string;
}

export interface Project {
  id: string;
  name: string;
  description?: string;
  owner_type: string;
  owner_id: string;
  is_personal: number;
  member_count?: number;
  my_role: string;
  read_only?: boolean;
  columns: Column[];
  members?: ProjectMember[];
}

export interface Organisation {
  id: string;
  name: string;
  description?: string | null;
  my_role: 'owner' | 'admin' | 'member' | string;
  /** In an organisation's detail only. */
  members?: OrganisationMember[];
}

export interface OrganisationMember {
  id: string;
  name: string;
  email: string;
  avatar_url: string | null;
  role: string;
}

export interface Notification {
  id: string;
  type: string;
  is_read: number;
  title?: string;
  card_title?: string;
  body?: string;
  card_id?: string;
  project_id?: string;
  project_name?: string;
  project_owner_id?: string;
  owner_type?: string;
  created_at: number;
  url?: string;
}

export const PROJECT_ROLES = ['owner', 'admin', 'editor', 'viewer'] as const;
export const ORGANISATION_ROLES = ['owner', 'admin', 'member'] as const;
export const SERVER_ROLES = ['admin', 'user'] as const;

/** Feather glyph per notification type; any other type uses "bell". */
export const NOTIFICATION_ICONS: Record<string, string> = {
  card_commented: 'message-circle',
  card_member_added: 'user-plus',
  card_due_soon: 'clock',
  card_moved: 'arrow-right-circle',
  inbox_message: 'inbox',
  org_invitation: 'user-plus',
};

export function notificationIcon(type: string): string {
  return Object.prototype.hasOwnProperty.call(NOTIFICATION_ICONS, type) ? NOTIFICATION_ICONS[type] : 'bell';
}

/** The heading field of a notification, or null when it has none. */
export function notificationHeading(n: Notification): string | null {
  const h = n.type === 'inbox_message' || n.type === 'org_invitation' ? n.title : n.card_title;
  return typeof h === 'string' && h !== '' ? h : null;
}

export function memberCount(p: Pick<Project, 'member_count'>): number {
  return typeof p.member_count === 'number' ? p.member_count : 1;
}

export function isReadOnly(p: { read_only?: unknown } | null | undefined): boolean {
  return !!p && p.read_only === true;
}

// ---- column names -------------------------------------------------------------------------

export const DEFAULT_COLUMN_NAMES: Record<string, readonly [string, string]> = {
  gtd_inbox: ['inbox', 'Inbox'],
  gtd_next: ['next', 'Next'],
  gtd_urgent: ['urgent', 'Urgent'],
  gtd_someday: ['someday', 'Someday'],
  gtd_waiting: ['waiting', 'Waiting'],
  gtd_done: ['done', 'Done'],
};

export type Translate = (key: string, options?: Record<string, unknown>) => string;

/**
 * The name a column shows: the translated type name when the user left it empty or at a
 * default name, else the name itself. Types without a translation (custom) show their own name.
 */
export function shownColumnName(column: Pick<Column, 'name' | 'type'>, t: Translate): string {
  const defaults = DEFAULT_COLUMN_NAMES[column.type];
  if (!defaults) return column.name ?? '';
  const name = column.name ?? '';
  if (name === '' || defaults.includes(name)) return t('tasks.' + column.type.slice(4));
  return name;
}

// ---- list answers ---------------------------------------------------------------------------

/** Readers take any list answer that is not an array as an empty list. */
export function asList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

const collator = typeof Intl !== 'undefined' ? new Intl.Collator() : null;

export function compareNames(a: string, b: string): number {
  return collator ? collator.compare(a ?? '', b ?? '') : String(a).localeCompare(String(b));
}

export function sortLabels<T extends { name: string }>(labels: readonly T[]): T[] {
  return [...labels].sort((a, b) => compareNames(a.name, b.name));
}

export function firstColumnOfType<C extends Column>(columns: readonly C[], type: string): C | undefined {
  return columns.find((c) => c.type === type);
}

// ---- activity text ---------------------------------------------------------------------------

export interface Translator {
  t: Translate;
  exists: (key: string) => boolean;
}

/** Parses an activity's parameters; anything but a JSON object counts as none. */
export function activityParams(data: string | null | undefined): Record<string, unknown> {
  if (typeof data !== 'string' || data === '') return {};
  try {
    const v = JSON.parse(data);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

export function shownUserName(name: string | null | undefined, t: Translate): string {
  return typeof name === 'string' ? name : t('cardDetail.me');
}

/**
 * The line an activity shows. The parameters travel in `replace`, so members of the server's
 * data can fill placeholders but never act as options of the translation call.
 */
export function activityText(a: Pick<Activity, 'type' | 'data' | 'user_name'>, tr: Translator): string {
  const key = 'cardDetail.activity_' + a.type;
  const user = shownUserName(a.user_name, tr.t);
  const replace = { ...activityParams(a.data), user };
  return tr.t(tr.exists(key) ? key : 'cardDetail.activity_default', { replace });
}

// ---- endpoints -------------------------------------------------------------------------------

export interface CallOptions {
  silent?: boolean;
  noRetry?: boolean;
}
export type CallFn = (method: string, path: string, body?: unknown, options?: CallOptions) => Promise<any>;

const e = encodeURIComponent;

export const paths = {
  columnCards: (columnId: string) => `/api/columns/${e(columnId)}/cards`,
  column: (columnId: string) => `/api/columns/${e(columnId)}`,
  card: (cardId: string) => `/api/cards/${e(cardId)}`,
  cardSearch: (projectId: string, q: string) => `/api/cards/search?project_id=${e(projectId)}&q=${e(q)}`,
  quickCapture: () => '/api/cards/quick-capture',
  cardComments: (cardId: string) => `/api/cards/${e(cardId)}/comments`,
  comment: (commentId: string) => `/api/comments/${e(commentId)}`,
  cardActivities: (cardId: string) => `/api/cards/${e(cardId)}/activities`,
  projectLabels: (projectId: string) => `/api/projects/${e(projectId)}/labels`,
  label: (labelId: string) => `/api/labels/${e(labelId)}`,
  cardLabels: (cardId: string) => `/api/cards/${e(cardId)}/labels`,
  cardLabel: (cardId: string, labelId: string) => `/api/cards/${e(cardId)}/labels/${e(labelId)}`,
  cardMembers: (cardId: string) => `/api/cards/${e(cardId)}/members`,
  cardMember: (cardId: string, userId: string) => `/api/cards/${e(cardId)}/members/${e(userId)}`,
  cardChecklists: (cardId: string) => `/api/cards/${e(cardId)}/checklists`,
  checklist: (checklistId: string) => `/api/checklists/${e(checklistId)}`,
  checklistItems: (checklistId: string) => `/api/checklists/${e(checklistId)}/items`,
  item: (itemId: string) => `/api/items/${e(itemId)}`,
  cardAttachments: (cardId: string) => `/api/cards/${e(cardId)}/attachments`,
  attachment: (attachmentId: string) => `/api/attachments/${e(attachmentId)}`,
  attachmentDownload: (attachmentId: string) => `/api/attachments/${e(attachmentId)}/download`,
  stopwatchStart: (cardId: string) => `/api/cards/${e(cardId)}/stopwatch/start`,
  stopwatchStop: (cardId: string) => `/api/cards/${e(cardId)}/stopwatch/stop`,
  projects: () => '/api/projects',
  project: (projectId: string) => `/api/projects/${e(projectId)}`,
  projectMembers: (projectId: string) => `/api/projects/${e(projectId)}/members`,
  projectMember: (projectId: string, userId: string) => `/api/projects/${e(projectId)}/members/${e(userId)}`,
  projectAiConfig: (projectId: string) => `/api/projects/${e(projectId)}/ai-config`,
  organisations: () => '/api/organisations',
  organisation: (orgId: string) => `/api/organisations/${e(orgId)}`,
  organisationMember: (orgId: string, userId: string) => `/api/organisations/${e(orgId)}/members/${e(userId)}`,
  organisationInvitations: (orgId: string) => `/api/organisations/${e(orgId)}/invitations`,
  organisationAiConfig: (orgId: string) => `/api/organisations/${e(orgId)}/ai-config`,
  invitationAccept: (token: string) => `/api/organisations/invitations/${e(token)}/accept`,
  invitationDecline: (token: string) => `/api/organisations/invitations/${e(token)}/decline`,
  notifications: () => '/api/notifications',
  notificationsArchived: () => '/api/notifications/archived',
  notificationRead: (id: string) => `/api/notifications/${e(id)}/read`,
  notificationDismiss: (id: string) => `/api/notifications/${e(id)}/dismiss`,
  notificationsReadAll: () => '/api/notifications/read-all',
  notificationsDismissAll: () => '/api/notifications/dismiss-all',
  users: () => '/api/users',
  user: (userId: string) => `/api/users/${e(userId)}`,
  userSearch: (email: string) => `/api/users/search?email=${e(email.trim())}`,
  myPrefs: () => '/api/users/me/prefs',
  myAiConfig: () => '/api/users/me/ai-config',
  communityChat: () => '/api/ai/community/chat',
  communityStatus: () => '/api/ai/community/status',
};

/** Typed calls over one call function. */
export function cardEndpoints(api: CallFn) {
  return {
    columnCards: async (columnId: string) => asList<Card>(await api('GET', paths.columnCards(columnId))),
    createCard: (columnId: string, title: string) =>
      api('POST', paths.columnCards(columnId), { title: title.trim() }) as Promise<Card | null>,
    renameColumn: (columnId: string, name: string) => api('PATCH', paths.column(columnId), { name: name.trim() }),
    card: (cardId: string, options?: CallOptions) =>
      api('GET', paths.card(cardId), undefined, options) as Promise<CardDetailRecord | null>,
    updateCard: (cardId: string, fields: CardUpdate) =>
      api('PATCH', paths.card(cardId), fields) as Promise<Partial<CardDetailRecord> | null>,
    deleteCard: (cardId: string) => api('DELETE', paths.card(cardId)),
    comments: async (cardId: string) => asList<Comment>(await api('GET', paths.cardComments(cardId))),
    activities: async (cardId: string) => asList<Activity>(await api('GET', paths.cardActivities(cardId))),
    projectLabels: async (projectId: string) => asList<Label>(await api('GET', paths.projectLabels(projectId))),
    createLabel: (projectId: string, name: string, color: string) =>
      api('POST', paths.projectLabels(projectId), { name: name.trim(), color }) as Promise<Label>,
    addCardLabel: (cardId: string, labelId: string) => api('POST', paths.cardLabels(cardId), { labelId }),
    removeCardLabel: (cardId: string, labelId: string) => api('DELETE', paths.cardLabel(cardId, labelId)),
    addCardMember: (cardId: string, userId: string) => api('POST', paths.cardMembers(cardId), { userId }),
    removeCardMember: (cardId: string, userId: string) => api('DELETE', paths.cardMember(cardId, userId)),
    createChecklist: (cardId: string, title: string) =>
      api('POST', paths.cardChecklists(cardId), { title }) as Promise<Checklist>,
    deleteChecklist: (checklistId: string) => api('DELETE', paths.checklist(checklistId)),
    addItem: (checklistId: string, text: string) =>
      api('POST', paths.checklistItems(checklistId), { text }) as Promise<ChecklistItem>,
    setItemDone: (itemId: string, isDone: 0 | 1) =>
      api('PATCH', paths.item(itemId), { is_done: isDone }) as Promise<Pick<ChecklistItem, 'is_done'>>,
    setItemText: (itemId: string, text: string) =>
      api('PATCH', paths.item(itemId), { text: text.trim() }) as Promise<Pick<ChecklistItem, 'text'>>,
    deleteItem: (itemId: string) => api('DELETE', paths.item(itemId)),
    stopwatchStart: (cardId: string) => api('POST', paths.stopwatchStart(cardId)),
    stopwatchStop: (cardId: string) => api('POST', paths.stopwatchStop(cardId)) as Promise<StopwatchStopResult>,
  };
}

export function projectEndpoints(api: CallFn) {
  return {
    projects: async () => asList<Project>(await api('GET', paths.projects())),
    project: (projectId: string) => api('GET', paths.project(projectId)) as Promise<Project | null>,
    organisations: async () => asList<Organisation>(await api('GET', paths.organisations())),
    organisation: (orgId: string) => api('GET', paths.organisation(orgId)) as Promise<Organisation | null>,
    notifications: async () => asList<Notification>(await api('GET', paths.notifications(), undefined, { silent: true })),
    archivedNotifications: async () =>
      asList<Notification>(await api('GET', paths.notificationsArchived(), undefined, { silent: true })),
  };
}

/** A project detail's members and columns, missing or not arrays read as empty. */
export function projectMembers(p: Project | null | undefined): ProjectMember[] {
  return asList<ProjectMember>(p?.members);
}
export function projectColumns(p: Project | null | undefined): Column[] {
  return asList<Column>(p?.columns);
}
