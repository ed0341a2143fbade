// The JSON API under /api/: one entry per endpoint the interface calls, plus ingest.
import {
  AI_CONFIG_FIELDS,
  AiConfig,
  HttpError,
  Model,
  OrgRole,
  ProjectRole,
  UserRec,
  badRequest,
  notFound,
  refuseRights,
  token,
} from './model';
import { AiEngine } from './ai';
import { hashPassword, passwordMatches } from './passwords';

export interface Ctx {
  m: Model;
  ai: AiEngine;
  params: Record<string, string>;
  query: URLSearchParams;
  /** Parsed JSON body; undefined when none was sent. */
  body: unknown;
  /** The multipart form, on upload routes only. */
  form?: FormData;
  user: UserRec;
  sso: boolean;
  bearer: string;
  baseUrl: string;
}

/** A handler answers JSON (undefined means 204), or raw bytes. */
export type Answer = unknown | { raw: Buffer; contentType: string; headers?: Record<string, string> };
export interface Route {
  method: string;
  path: string;
  auth: 'none' | 'bearer' | 'ingest';
  multipart?: boolean;
  handle: (ctx: Ctx) => Answer | Promise<Answer>;
}

export const OK = { ok: true };

// ----- body readers: every check runs before anything is written -----

function obj(body: unknown): Record<string, unknown> {
  if (body === undefined || body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw badRequest('Le corps de la requête doit être un objet JSON');
  return body as Record<string, unknown>;
}

function text(body: unknown, key: string, opts: { trim?: boolean; allowEmpty?: boolean } = {}): string {
  const v = obj(body)[key];
  if (typeof v !== 'string') throw badRequest(`Champ manquant : ${key}`);
  const s = opts.trim === false ? v : v.trim();
  if (!s && !opts.allowEmpty) throw badRequest(`Champ vide : ${key}`);
  return s;
}

function optText(body: unknown, key: string): string | undefined {
  const v = obj(body)[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string') throw badRequest(`Champ invalide : ${key}`);
  return v.trim();
}

function oneOf<T extends string>(body: unknown, key: string, values: readonly T[], fallback?: T): T {
  const v = obj(body)[key];
  if (v === undefined && fallback !== undefined) return fallback;
  if (typeof v !== 'string' || !values.includes(v as T)) throw badRequest(`Valeur invalide pour ${key} : attendu ${values.join(', ')}`);
  return v as T;
}

const COLOR = /^#[0-9a-fA-F]{6}$/;

function aiConfigFrom(body: unknown): AiConfig {
  const o = obj(body);
  const out = {} as AiConfig;
  for (const k of AI_CONFIG_FIELDS) {
    const v = o[k];
    if (v !== undefined && v !== null && typeof v !== 'string') throw badRequest(`Champ invalide : ${k}`);
    out[k] = typeof v === 'string' && v.trim() ? v.trim() : null;
  }
  return out;
}

function fileFrom(ctx: Ctx): { filename: string; mime_type: string; bytes: Promise<Buffer> } {
  const f = ctx.form?.get('file');
  if (!f || typeof f === 'string') throw badRequest('Fichier manquant (champ « file »)');
  return {
    filename: (f as File).name || 'fichier',
    mime_type: f.type || 'application/octet-stream',
    bytes: f.arrayBuffer().then((b) => Buffer.from(b)),
  };
}

const ORG_ROLES: OrgRole[] = ['owner', 'admin', 'member'];
const SHARE_ROLES: ProjectRole[] = ['viewer', 'editor'];

function requireAdmin(u: UserRec) {
  if (u.role !== 'admin') throw new HttpError(403, 'Réservé aux administrateurs');
}

// Server administrators manage the members of any organisation they belong to, as owners do,
// but only an owner deletes it.
function manageOrg(role: OrgRole, user: UserRec) {
  if (role !== 'owner' && role !== 'admin' && user.role !== 'admin') throw refuseRights();
}
const ownerLike = (role: OrgRole, user: UserRec) => role === 'owner' || user.role === 'admin';

// ----- routes -----

const r = (method: string, path: string, handle: Route['handle'], extra: Partial<Route> = {}): Route => ({
  method,
  path,
  auth: 'bearer',
  handle,
  ...extra,
});

function aiConfigRoutes(path: string, level: (ctx: Ctx, write: boolean) => { aiConfig: AiConfig | null }): Route[] {
  return [
    r('GET', path, (ctx) => level(ctx, false).aiConfig ?? null),
    r('PUT', path, (ctx) => {
      const holder = level(ctx, true);
      holder.aiConfig = aiConfigFrom(ctx.body);
      return holder.aiConfig;
    }),
    r('DELETE', path, (ctx) => {
      level(ctx, true).aiConfig = null;
      return OK;
    }),
  ];
}

export const routes: Route[] = [
  // --- sign-in exchanges (no bearer) ---
  r(
    'POST',
    '/api/auth/login',
    ({ m, body }) => {
      const o = obj(body);
      if (typeof o.email !== 'string' || typeof o.password !== 'string' || !o.email || !o.password)
        throw new HttpError(400, 'E-mail et mot de passe requis', { error: 'E-mail et mot de passe requis' });
      const u = m.userByEmail(o.email);
      if (!u || !passwordMatches(u.passwordHash, o.password))
        throw new HttpError(400, 'Mot de passe incorrect', { error: 'Mot de passe incorrect' });
      if (!u.is_active) throw new HttpError(400, 'Compte désactivé', { error: 'Compte désactivé' });
      return { ...m.openSession(u, false), user: m.userView(u) };
    },
    { auth: 'none' },
  ),
  r(
    'POST',
    '/api/auth/sso/validate',
    ({ m, body }) => {
      const t = obj(body).token;
      const userId = typeof t === 'string' ? m.ssoTokens.get(t) : undefined;
      const u = userId ? m.users.get(userId) : undefined;
      if (typeof t !== 'string' || !u)
        throw new HttpError(400, 'Jeton SSO invalide ou déjà utilisé', { error: 'Jeton SSO invalide ou déjà utilisé' });
      m.ssoTokens.delete(t);
      if (!u.is_active) throw new HttpError(400, 'Compte désactivé', { error: 'Compte désactivé' });
      return { ...m.openSession(u, true), user: m.userView(u) };
    },
    { auth: 'none' },
  ),
  r(
    'POST',
    '/api/auth/refresh',
    ({ m, body }) => {
      const t = obj(body).refreshToken;
      const pair = typeof t === 'string' ? m.rotate(t) : null;
      if (!pair) throw new HttpError(401, 'Session expirée');
      return pair;
    },
    { auth: 'none' },
  ),

  // --- the current user ---
  r('GET', '/api/users/me', ({ m, user }) => m.userView(user)),
  r('PATCH', '/api/users/me', ({ m, user, body }) => {
    user.name = text(body, 'name');
    return m.userView(user);
  }),
  r('DELETE', '/api/users/me', ({ m, user, body, sso }) => {
    const pw = obj(body).password;
    if (pw !== undefined && typeof pw !== 'string') throw badRequest('Champ invalide : password');
    if (typeof pw === 'string' && pw !== '') {
      if (!passwordMatches(user.passwordHash, pw)) throw badRequest('Mot de passe incorrect');
    } else if (user.passwordHash !== null && !sso) {
      throw badRequest('Mot de passe requis');
    }
    m.deleteUser(user.id);
    return OK;
  }),
  r('PATCH', '/api/users/me/password', ({ user, body }) => {
    const current = text(body, 'currentPassword', { trim: false });
    const next = text(body, 'newPassword', { trim: false });
    if (!passwordMatches(user.passwordHash, current)) throw badRequest('Mot de passe actuel incorrect');
    if (next.length < 8) throw badRequest('Le nouveau mot de passe doit faire au moins 8 caractères');
    user.passwordHash = hashPassword(next);
    return OK;
  }),
  r(
    'POST',
    '/api/users/me/avatar',
    async (ctx) => {
      const f = fileFrom(ctx);
      if (!f.mime_type.startsWith('image/')) throw badRequest('Le fichier doit être une image');
      const id = ctx.m.id('av');
      ctx.m.avatars.set(id, { id, filename: f.filename, mime_type: f.mime_type, bytes: await f.bytes });
      ctx.user.avatar_url = `/avatars/${id}`;
      return { avatar_url: ctx.user.avatar_url };
    },
    { multipart: true },
  ),
  r('GET', '/api/users/me/prefs', ({ user }) => ({ ...user.prefs })),
  r('PATCH', '/api/users/me/prefs', ({ user, body }) => {
    const o = obj(body);
    for (const [k, v] of Object.entries(o)) if (typeof v !== 'string') throw badRequest(`Préférence invalide : ${k} doit être un texte`);
    Object.assign(user.prefs, o);
    return { ...user.prefs };
  }),
  r('GET', '/api/users/me/membership', ({ user }) => ({ ...user.membership })),
  ...aiConfigRoutes('/api/users/me/ai-config', ({ user }) => user),
  ...(['ingest', 'api'] as const).flatMap((kind) => {
    const field = kind === 'ingest' ? 'ingestToken' : 'apiToken';
    return [
      r('GET', `/api/users/me/${kind}-token`, ({ user }) => ({ configured: user[field] !== null })),
      // Issuing replaces the previous token: only the newest one works.
      r('POST', `/api/users/me/${kind}-token`, ({ user }) => {
        user[field] = token(kind === 'ingest' ? 'ing' : 'api');
        return { token: user[field] };
      }),
    ];
  }),

  // --- user administration ---
  r('GET', '/api/users/search', ({ m, query }) => {
    const email = (query.get('email') ?? '').trim();
    if (!email) throw badRequest('Paramètre manquant : email');
    const u = m.userByEmail(email);
    if (!u) throw notFound('Utilisateur');
    return m.userView(u);
  }),
  r('GET', '/api/users', ({ m, user }) => {
    requireAdmin(user);
    return [...m.users.values()].map((u) => m.userView(u));
  }),
  r('PATCH', '/api/users/:id', ({ m, user, params, body }) => {
    requireAdmin(user);
    const target = m.users.get(params.id);
    if (!target) throw notFound('Utilisateur');
    const o = obj(body);
    if (o.is_active === undefined && o.role === undefined) throw badRequest('Champ manquant : is_active ou role');
    if (o.is_active !== undefined && typeof o.is_active !== 'boolean') throw badRequest('Champ invalide : is_active');
    const role = o.role === undefined ? undefined : oneOf(o, 'role', ['admin', 'user'] as const);
    if (typeof o.is_active === 'boolean') {
      target.is_active = o.is_active;
      if (!o.is_active) m.expireAccessTokens(target.id);
    }
    if (role) target.role = role;
    return m.userView(target);
  }),

  // --- projects ---
  r('GET', '/api/projects', ({ m, user }) => m.visibleProjects(user.id).map((p) => m.projectView(p, user.id))),
  r('POST', '/api/projects', ({ m, user, body }) => {
    const name = text(body, 'name');
    const description = optText(body, 'description') ?? '';
    const orgId = optText(body, 'orgId');
    if (orgId) m.orgFor(orgId, user);
    const p = m.addProject({ name, description, ownerId: user.id, orgId: orgId || undefined });
    return m.projectDetail(p, user.id);
  }),
  r('GET', '/api/projects/:id', ({ m, user, params }) => m.projectDetail(m.projectFor(params.id, user).project, user.id)),
  r('PATCH', '/api/projects/:id', ({ m, user, params, body }) => {
    const p = m.writableProject(params.id, user, 'admin');
    const name = text(body, 'name');
    // An absent description is left as it is: the project list never empties it.
    const description = optText(body, 'description');
    p.name = name;
    if (description !== undefined) p.description = description;
    return m.projectDetail(p, user.id);
  }),
  r('DELETE', '/api/projects/:id', ({ m, user, params }) => {
    m.deleteProject(m.writableProject(params.id, user, 'owner').id);
    return OK;
  }),
  r('POST', '/api/projects/:id/members', ({ m, user, params, body }) => {
    const p = m.writableProject(params.id, user, 'admin');
    m.requireMembership(user);
    const userId = text(body, 'userId');
    const role = oneOf(body, 'role', SHARE_ROLES, 'editor');
    if (!m.users.has(userId)) throw notFound('Utilisateur');
    if (p.members.some((x) => x.userId === userId)) throw badRequest('Cet utilisateur est déjà membre du projet');
    p.members.push({ userId, role });
    return m.projectDetail(p, user.id);
  }),
  r('PATCH', '/api/projects/:id/members/:userId', ({ m, user, params, body }) => {
    const p = m.writableProject(params.id, user, 'admin');
    const role = oneOf(body, 'role', SHARE_ROLES);
    const member = p.members.find((x) => x.userId === params.userId);
    if (!member) throw notFound('Membre');
    if (member.role === 'owner') throw badRequest('Le rôle du propriétaire ne se change pas');
    member.role = role;
    return m.projectDetail(p, user.id);
  }),
  // Removing members stays open on a frozen project: it is how its owner makes it editable again.
  r('DELETE', '/api/projects/:id/members/:userId', ({ m, user, params }) => {
    const { project: p, role } = m.projectFor(params.id, user);
    const self = params.userId === user.id;
    if (!self && role !== 'owner' && role !== 'admin') throw refuseRights();
    const member = p.members.find((x) => x.userId === params.userId);
    if (!member) throw notFound('Membre');
    if (member.role === 'owner' && p.members.filter((x) => x.role === 'owner').length === 1)
      throw badRequest('Le dernier propriétaire ne peut pas quitter le projet');
    p.members = p.members.filter((x) => x !== member);
    return OK;
  }),
  r('GET', '/api/projects/:id/labels', ({ m, user, params }) => {
    const { project } = m.projectFor(params.id, user);
    return [...m.labels.values()].filter((l) => l.project_id === project.id).map((l) => m.labelView(l));
  }),
  r('POST', '/api/projects/:id/labels', ({ m, user, params, body }) => {
    const p = m.writableProject(params.id, user);
    const name = text(body, 'name');
    const color = text(body, 'color');
    if (!COLOR.test(color)) throw badRequest('Couleur invalide : attendu #rrggbb');
    const l = { id: m.id('l'), project_id: p.id, name, color };
    m.labels.set(l.id, l);
    return m.labelView(l);
  }),
  ...aiConfigRoutes('/api/projects/:id/ai-config', ({ m, user, params }, write) =>
    write ? m.writableProject(params.id, user, 'admin') : m.projectFor(params.id, user).project,
  ),
  r('PATCH', '/api/labels/:id', ({ m, user, params, body }) => {
    const l = m.labels.get(params.id);
    if (!l) throw notFound('Étiquette');
    m.writableProject(l.project_id, user);
    const name = text(body, 'name');
    const color = text(body, 'color');
    if (!COLOR.test(color)) throw badRequest('Couleur invalide : attendu #rrggbb');
    l.name = name;
    l.color = color;
    return m.labelView(l);
  }),
  r('DELETE', '/api/labels/:id', ({ m, user, params }) => {
    const l = m.labels.get(params.id);
    if (!l) throw notFound('Étiquette');
    m.writableProject(l.project_id, user);
    for (const c of m.cards.values()) c.labelIds = c.labelIds.filter((id) => id !== l.id);
    m.labels.delete(l.id);
    return OK;
  }),

  // --- columns ---
  r('GET', '/api/columns/:id/cards', ({ m, user, params }) => {
    const col = m.columns.get(params.id);
    if (!col) throw notFound('Colonne');
    m.projectFor(col.project_id, user);
    return [...m.cards.values()].filter((c) => c.column_id === col.id).map((c) => m.cardList(c));
  }),
  r('POST', '/api/columns/:id/cards', ({ m, user, params, body }) => {
    const col = m.columns.get(params.id);
    if (!col) throw notFound('Colonne');
    m.writableProject(col.project_id, user);
    const title = text(body, 'title');
    const description = optText(body, 'description');
    return m.cardDetail(m.addCard(col.id, { title, description: description || null }, user.id));
  }),
  r('PATCH', '/api/columns/:id', ({ m, user, params, body }) => {
    const col = m.columns.get(params.id);
    if (!col) throw notFound('Colonne');
    m.writableProject(col.project_id, user);
    col.name = text(body, 'name', { allowEmpty: true });
    return { id: col.id, name: col.name, type: col.type };
  }),

  // --- cards ---
  r('GET', '/api/cards/search', ({ m, user, query }) => {
    const projectId = query.get('project_id') ?? '';
    if (!projectId) throw badRequest('Paramètre manquant : project_id');
    const { project } = m.projectFor(projectId, user);
    const q = (query.get('q') ?? '').trim().toLowerCase();
    const cols = new Map(m.projectColumns(project.id).map((c) => [c.id, c]));
    return [...m.cards.values()]
      .filter((c) => c.project_id === project.id && cols.get(c.column_id)?.type !== 'gtd_trash')
      .filter((c) => !q || c.title.toLowerCase().includes(q) || (c.description ?? '').toLowerCase().includes(q))
      .map((c) => ({ id: c.id, title: c.title, column_name: cols.get(c.column_id)?.name ?? '', column_id: c.column_id }));
  }),
  r('POST', '/api/cards/quick-capture', ({ m, user, body }) => {
    const projectId = text(body, 'project_id');
    const p = m.writableProject(projectId, user);
    const title = text(body, 'title');
    const description = optText(body, 'description');
    const inbox = m.projectColumns(p.id).find((c) => c.type === 'gtd_inbox');
    if (!inbox) throw badRequest("Ce projet n'a pas de boîte de réception");
    return m.cardDetail(m.addCard(inbox.id, { title, description: description || null }, user.id));
  }),
  r('GET', '/api/cards/:id', ({ m, user, params }) => m.cardDetail(m.cardFor(params.id, user).card)),
  r('PATCH', '/api/cards/:id', ({ m, user, params, body }) => {
    const card = m.writableCard(params.id, user);
    const o = obj(body);
    const changes: Array<() => void> = [];
    if ('title' in o) {
      const title = text(o, 'title');
      if (title !== card.title) changes.push(() => ((card.title = title), m.logActivity(card.id, user.id, 'title_changed')));
    }
    if ('description' in o) {
      if (o.description !== null && typeof o.description !== 'string') throw badRequest('Champ invalide : description');
      const d = typeof o.description === 'string' ? o.description.trim() : null;
      if (d !== card.description)
        changes.push(() => ((card.description = d), m.logActivity(card.id, user.id, 'description_changed')));
    }
    if ('due_date' in o) {
      const d = o.due_date;
      if (d !== null && (typeof d !== 'number' || !Number.isFinite(d))) throw badRequest('Champ invalide : due_date');
      if (d !== card.due_date) changes.push(() => ((card.due_date = d), m.logActivity(card.id, user.id, 'due_date_changed')));
    }
    if ('column_id' in o) {
      const col = typeof o.column_id === 'string' ? m.columns.get(o.column_id) : undefined;
      if (!col || col.project_id !== card.project_id) throw badRequest('Colonne invalide pour ce projet');
      if (col.id !== card.column_id)
        changes.push(() => {
          card.column_id = col.id;
          m.logActivity(card.id, user.id, 'card_moved');
          m.notifyCardMembers(card, user.id, 'card_moved', `→ ${col.name}`);
        });
    }
    if ('cover_attachment_id' in o) {
      const a = o.cover_attachment_id;
      if (a !== null && (typeof a !== 'string' || m.attachments.get(a)?.card_id !== card.id))
        throw badRequest('Pièce jointe invalide pour cette carte');
      changes.push(() => (card.cover_attachment_id = a as string | null));
    }
    for (const apply of changes) apply();
    return m.cardDetail(card);
  }),
  r('DELETE', '/api/cards/:id', ({ m, user, params }) => {
    m.deleteCard(m.writableCard(params.id, user).id);
    return OK;
  }),
  r('GET', '/api/cards/:id/comments', ({ m, user, params }) => {
    const { card } = m.cardFor(params.id, user);
    return [...m.comments.values()].filter((c) => c.card_id === card.id).map((c) => m.commentView(c));
  }),
  r('POST', '/api/cards/:id/comments', ({ m, user, params, body }) => {
    const card = m.writableCard(params.id, user);
    const content = text(body, 'content');
    const c = { id: m.id('cm'), card_id: card.id, user_id: user.id, content, created_at: m.now() };
    m.comments.set(c.id, c);
    m.logActivity(card.id, user.id, 'comment_added');
    m.notifyCardMembers(card, user.id, 'card_commented', content);
    return m.commentView(c);
  }),
  r('GET', '/api/cards/:id/activities', ({ m, user, params }) => {
    const { card } = m.cardFor(params.id, user);
    return [...m.activities.values()]
      .filter((a) => a.card_id === card.id)
      .reverse()
      .map((a) => m.activityView(a));
  }),
  r('POST', '/api/cards/:id/labels', ({ m, user, params, body }) => {
    const card = m.writableCard(params.id, user);
    const labelId = text(body, 'labelId');
    const l = m.labels.get(labelId);
    if (!l || l.project_id !== card.project_id) throw notFound('Étiquette');
    if (!card.labelIds.includes(l.id)) {
      card.labelIds.push(l.id);
      m.logActivity(card.id, user.id, 'label_added', { name: l.name });
    }
    return m.cardDetail(card);
  }),
  r('DELETE', '/api/cards/:id/labels/:labelId', ({ m, user, params }) => {
    const card = m.writableCard(params.id, user);
    if (!card.labelIds.includes(params.labelId)) throw notFound('Étiquette');
    card.labelIds = card.labelIds.filter((id) => id !== params.labelId);
    m.logActivity(card.id, user.id, 'label_removed', { name: m.labels.get(params.labelId)?.name });
    return m.cardDetail(card);
  }),
  r('POST', '/api/cards/:id/members', ({ m, user, params, body }) => {
    const card = m.writableCard(params.id, user);
    const userId = text(body, 'userId');
    const project = m.projects.get(card.project_id)!;
    if (!m.projectRole(project, userId)) throw badRequest("Cet utilisateur n'est pas membre du projet");
    if (!card.memberIds.includes(userId)) {
      card.memberIds.push(userId);
      m.logActivity(card.id, user.id, 'member_added', { name: m.users.get(userId)?.name });
      m.notifyCardMembers(card, user.id, 'card_member_added', undefined, [userId]);
    }
    return m.cardDetail(card);
  }),
  r('DELETE', '/api/cards/:id/members/:userId', ({ m, user, params }) => {
    const card = m.writableCard(params.id, user);
    if (!card.memberIds.includes(params.userId)) throw notFound('Membre');
    card.memberIds = card.memberIds.filter((id) => id !== params.userId);
    m.logActivity(card.id, user.id, 'member_removed', { name: m.users.get(params.userId)?.name });
    return m.cardDetail(card);
  }),
  r('POST', '/api/cards/:id/checklists', ({ m, user, params, body }) => {
    const card = m.writableCard(params.id, user);
    const title = text(body, 'title');
    const cl = { id: m.id('cl'), card_id: card.id, title };
    m.checklists.set(cl.id, cl);
    m.logActivity(card.id, user.id, 'checklist_created', { title });
    return { id: cl.id, title: cl.title, items: [] };
  }),
  r('DELETE', '/api/checklists/:id', ({ m, user, params }) => {
    const cl = m.checklists.get(params.id);
    if (!cl) throw notFound('Checklist');
    m.writableCard(cl.card_id, user);
    for (const [iid, i] of m.items) if (i.checklist_id === cl.id) m.items.delete(iid);
    m.checklists.delete(cl.id);
    m.logActivity(cl.card_id, user.id, 'checklist_deleted', { title: cl.title });
    return OK;
  }),
  r('POST', '/api/checklists/:id/items', ({ m, user, params, body }) => {
    const cl = m.checklists.get(params.id);
    if (!cl) throw notFound('Checklist');
    m.writableCard(cl.card_id, user);
    const item = { id: m.id('it'), checklist_id: cl.id, text: text(body, 'text'), is_done: 0 as 0 | 1 };
    m.items.set(item.id, item);
    return { id: item.id, text: item.text, is_done: item.is_done };
  }),
  r('PATCH', '/api/items/:id', ({ m, user, params, body }) => {
    const item = m.items.get(params.id);
    if (!item) throw notFound('Élément');
    const cardId = m.checklists.get(item.checklist_id)!.card_id;
    m.writableCard(cardId, user);
    const o = obj(body);
    if (o.is_done === undefined && o.text === undefined) throw badRequest('Champ manquant : is_done ou text');
    if (o.is_done !== undefined && o.is_done !== 0 && o.is_done !== 1 && typeof o.is_done !== 'boolean')
      throw badRequest('Champ invalide : is_done (0 ou 1)');
    const newText = o.text === undefined ? undefined : text(o, 'text');
    if (o.is_done !== undefined) {
      const done = o.is_done === 1 || o.is_done === true ? 1 : 0;
      if (done === 1 && item.is_done === 0) m.logActivity(cardId, user.id, 'item_completed', { text: item.text });
      item.is_done = done;
    }
    if (newText !== undefined) item.text = newText;
    return { id: item.id, text: item.text, is_done: item.is_done };
  }),
  r('DELETE', '/api/items/:id', ({ m, user, params }) => {
    const item = m.items.get(params.id);
    if (!item) throw notFound('Élément');
    m.writableCard(m.checklists.get(item.checklist_id)!.card_id, user);
    m.items.delete(item.id);
    return OK;
  }),
  r(
    'POST',
    '/api/cards/:id/attachments',
    async (ctx) => {
      const card = ctx.m.writableCard(ctx.params.id, ctx.user);
      const f = fileFrom(ctx);
      const a = {
        id: ctx.m.id('a'),
        card_id: card.id,
        filename: f.filename,
        mime_type: f.mime_type,
        bytes: await f.bytes,
        created_at: ctx.m.now(),
      };
      ctx.m.attachments.set(a.id, a);
      ctx.m.logActivity(card.id, ctx.user.id, 'attachment_added', { filename: a.filename });
      return ctx.m.attachmentView(a);
    },
    { multipart: true },
  ),
  r('DELETE', '/api/attachments/:id', ({ m, user, params }) => {
    const a = m.attachments.get(params.id);
    if (!a) throw notFound('Pièce jointe');
    const card = m.writableCard(a.card_id, user);
    if (card.cover_attachment_id === a.id) card.cover_attachment_id = null;
    m.attachments.delete(a.id);
    return OK;
  }),
  r('GET', '/api/attachments/:id/download', ({ m, user, params }) => {
    const a = m.attachments.get(params.id);
    if (!a) throw notFound('Pièce jointe');
    m.cardFor(a.card_id, user);
    return {
      raw: a.bytes,
      contentType: a.mime_type,
      headers: { 'Content-Disposition': `inline; filename*=UTF-8''${encodeURIComponent(a.filename)}` },
    };
  }),
  r('POST', '/api/cards/:id/stopwatch/start', ({ m, user, params }) => {
    const card = m.writableCard(params.id, user);
    if (card.stopwatch_started_at === null) card.stopwatch_started_at = m.now();
    return { stopwatch_started_at: card.stopwatch_started_at, total: card.stopwatch_total };
  }),
  r('POST', '/api/cards/:id/stopwatch/stop', ({ m, user, params }) => ({ total: m.stopStopwatch(m.writableCard(params.id, user)) })),
  r('PATCH', '/api/comments/:id', ({ m, user, params, body }) => {
    const c = m.comments.get(params.id);
    if (!c) throw notFound('Commentaire');
    const { project, role } = m.cardFor(c.card_id, user);
    m.checkWrite(project, role);
    if (c.user_id !== user.id) throw refuseRights();
    c.content = text(body, 'content');
    return m.commentView(c);
  }),
  r('DELETE', '/api/comments/:id', ({ m, user, params }) => {
    const c = m.comments.get(params.id);
    if (!c) throw notFound('Commentaire');
    const { project, role } = m.cardFor(c.card_id, user);
    m.checkWrite(project, role);
    if (c.user_id !== user.id && role !== 'owner' && role !== 'admin') throw refuseRights();
    m.comments.delete(c.id);
    return OK;
  }),

  // --- notifications ---
  r('GET', '/api/notifications', ({ m, user }) => m.userNotifications(user.id, false)),
  r('GET', '/api/notifications/archived', ({ m, user }) => m.userNotifications(user.id, true)),
  ...(['read', 'dismiss'] as const).map((action) =>
    r('PATCH', `/api/notifications/:id/${action}`, ({ m, user, params }) => {
      const n = m.notifications.get(params.id);
      if (!n || n.user_id !== user.id) throw notFound('Notification');
      if (action === 'read') n.is_read = 1;
      else n.dismissed = true;
      return m.notificationView(n);
    }),
  ),
  r('POST', '/api/notifications/read-all', ({ m, user }) => {
    for (const n of m.notifications.values()) if (n.user_id === user.id && !n.dismissed) n.is_read = 1;
    return OK;
  }),
  r('POST', '/api/notifications/dismiss-all', ({ m, user }) => {
    for (const n of m.notifications.values()) if (n.user_id === user.id) n.dismissed = true;
    return OK;
  }),
  r(
    'POST',
    '/api/ingest',
    ({ m, user, body }) => {
      const title = text(body, 'title');
      const o = obj(body);
      const projectId = optText(o, 'project_id');
      if (projectId) m.projectFor(projectId, user);
      const n = m.notify({
        user_id: user.id,
        type: 'inbox_message',
        title,
        body: optText(o, 'body') || undefined,
        url: optText(o, 'url') || undefined,
        project_id: projectId || undefined,
      });
      return m.notificationView(n);
    },
    { auth: 'ingest' },
  ),

  // --- organisations ---
  r('GET', '/api/organisations', ({ m, user }) =>
    [...m.orgs.values()].filter((o) => m.orgRole(o, user.id)).map((o) => m.orgView(o, user.id)),
  ),
  r('POST', '/api/organisations', ({ m, user, body }) => {
    m.requireMembership(user);
    const name = text(body, 'name');
    const org = m.addOrg(name, optText(body, 'description') ?? '', user.id);
    return m.orgDetail(org, user.id);
  }),
  r('POST', '/api/organisations/invitations/:token/accept', ({ m, user, params }) => {
    const inv = m.invitations.get(params.token);
    if (!inv || inv.email !== user.email) throw notFound('Invitation');
    const org = m.orgs.get(inv.org_id);
    if (!org) throw notFound('Organisation');
    if (!m.orgRole(org, user.id)) org.members.push({ userId: user.id, role: inv.memberRole });
    m.invitations.delete(inv.token);
    return m.orgView(org, user.id);
  }),
  r('POST', '/api/organisations/invitations/:token/decline', ({ m, user, params }) => {
    const inv = m.invitations.get(params.token);
    if (!inv || inv.email !== user.email) throw notFound('Invitation');
    m.invitations.delete(inv.token);
    return OK;
  }),
  r('GET', '/api/organisations/:id', ({ m, user, params }) => m.orgDetail(m.orgFor(params.id, user).org, user.id)),
  r('DELETE', '/api/organisations/:id', ({ m, user, params }) => {
    const { org, role } = m.orgFor(params.id, user);
    if (role !== 'owner') throw refuseRights();
    m.deleteOrg(org.id);
    return OK;
  }),
  r('PATCH', '/api/organisations/:id/members/:userId', ({ m, user, params, body }) => {
    const { org, role } = m.orgFor(params.id, user);
    manageOrg(role, user);
    const memberRole = oneOf(body, 'memberRole', ORG_ROLES);
    const member = org.members.find((x) => x.userId === params.userId);
    if (!member) throw notFound('Membre');
    if ((member.role === 'owner' || memberRole === 'owner') && !ownerLike(role, user)) throw refuseRights();
    if (member.role === 'owner' && memberRole !== 'owner' && org.members.filter((x) => x.role === 'owner').length === 1)
      throw badRequest("L'organisation doit garder au moins un propriétaire");
    member.role = memberRole;
    return m.orgDetail(org, user.id);
  }),
  r('DELETE', '/api/organisations/:id/members/:userId', ({ m, user, params }) => {
    const { org, role } = m.orgFor(params.id, user);
    if (params.userId !== user.id) manageOrg(role, user);
    const member = org.members.find((x) => x.userId === params.userId);
    if (!member) throw notFound('Membre');
    if (member.role === 'owner' && params.userId !== user.id && !ownerLike(role, user)) throw refuseRights();
    if (member.role === 'owner' && org.members.filter((x) => x.role === 'owner').length === 1)
      throw badRequest("L'organisation doit garder au moins un propriétaire");
    org.members = org.members.filter((x) => x !== member);
    return OK;
  }),
  r('POST', '/api/organisations/:id/invitations', ({ m, user, params, body }) => {
    const { org, role } = m.orgFor(params.id, user);
    manageOrg(role, user);
    m.requireMembership(user);
    const email = text(body, 'email').toLowerCase();
    if (!/^[^\s@]+@[^\s@]+$/.test(email)) throw badRequest('Adresse e-mail invalide');
    const memberRole = oneOf(body, 'memberRole', ORG_ROLES, 'member');
    const invitee = m.userByEmail(email);
    if (invitee && m.orgRole(org, invitee.id)) throw badRequest('Cette personne est déjà membre');
    const inv = { token: token('inv'), org_id: org.id, email, memberRole, invited_by: user.id, created_at: m.now() };
    m.invitations.set(inv.token, inv);
    if (invitee)
      m.notify({
        user_id: invitee.id,
        type: 'org_invitation',
        title: `Invitation : ${org.name}`,
        body: `${user.name} vous invite à rejoindre « ${org.name} ».`,
        url: inv.token,
      });
    return OK;
  }),
  ...aiConfigRoutes('/api/organisations/:id/ai-config', ({ m, user, params }, write) => {
    const { org, role } = m.orgFor(params.id, user);
    if (write) manageOrg(role, user);
    return org;
  }),

  // --- community AI ---
  r('GET', '/api/ai/community/status', ({ m, user }) => m.communityStatus(user)),
  r('POST', '/api/ai/community/chat', async ({ m, ai, user, body }) => {
    m.requireMembership(user);
    const o = obj(body);
    if (!Array.isArray(o.messages)) throw badRequest('Champ manquant : messages');
    if (m.communityStatus(user).remaining <= 0) throw new HttpError(429, "Quota de l'IA communautaire atteint pour aujourd'hui");
    // Only an answered request uses up the day's quota.
    const answer = await ai.complete(o, { via: 'community', key: null });
    user.community.used += 1;
    return answer;
  }),
];
