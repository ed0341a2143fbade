// The stand-in for every outside host the interface talks to, on one loopback port:
// /api (the server), /sso/login, /web, /download, /ai/v1 (an AI provider), /avatars and /__control.
import http from 'node:http';
import { AddressInfo } from 'node:net';
import { corsHeaders, demoRefusal, demoReturnAllowed, isJsonType } from './access';
import { AiEngine, ScriptedAnswer } from './ai';
import { Answer, Ctx, Route, routes } from './api';
import { fingerprint } from './fingerprint';
import { DEFAULT_ACCESS_TTL_MS, DEFAULT_COMMUNITY_LIMIT, HttpError, Model, UserRec } from './model';
import { ALICE, SeedName, seed } from './seed';
import { StateWriter, readStateFile } from './state';

export interface Fault {
  id: number;
  /** HTTP method, or "*" for any method but the preflight. */
  method: string;
  /** Path pattern, matched against the path without query; "*" matches any run of characters. */
  path: string;
  status?: number;
  body?: string;
  /** Send the body as an HTML page (a proxy's error page, say). */
  html?: boolean;
  /** Wait this long before sending the head; with no status the request then goes on as usual. */
  delayMs?: number;
  /** Requests left to hit; below 1 (say -1) means every request until cleared. */
  times: number;
  /** Answer with this Content-Type instead (the real answer's or the fault's own). */
  contentType?: string;
  /**
   * How the body is framed: "length" with a Content-Length header, "none" with neither length nor
   * chunks (the body ends when the connection closes), "chunked" in several chunks. Default: one chunk.
   */
  framing?: Framing;
  /**
   * The request is handled as usual first (the world changes), then its answer is replaced by the rest of
   * the fault: a status or an HTML page, held back by the delay, dropped, or left unfinished.
   */
  after?: boolean;
  /** End the connection without an answer: "close" (an orderly end) or "reset" (a TCP reset). */
  drop?: Drop;
  /** Send the head and the start of the body, and never finish the body. */
  stall?: boolean;
}

export type Framing = 'length' | 'none' | 'chunked';
const FRAMINGS: readonly Framing[] = ['length', 'none', 'chunked'];
export type Drop = 'close' | 'reset';
const DROPS: readonly Drop[] = ['close', 'reset'];

export interface LoggedRequest {
  seq: number;
  at: number;
  method: string;
  path: string;
  pathname: string;
  authorization: string | null;
  contentType: string | null;
  /** The body as text (uploads are summarised), or null when none. */
  body: string | null;
  /** The body parsed as JSON, when it was JSON. */
  json?: unknown;
  status?: number;
}

interface Reply {
  status: number;
  headers?: Record<string, string>;
  body?: Buffer | string;
}

const MAX_LOG = 20000;

// Passwords, tokens, secrets, keys (an AI provider's `ai_api_key`, say) and credentials.
const SECRET_FIELD = /password|token|secret|key|credential/i;

/** A request body as the log keeps it: every credential field, at any depth, replaced by its fingerprint. */
function withoutSecrets(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutSecrets);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(
    Object.entries(value as Record<string, unknown>).map(([k, v]) => [k, SECRET_FIELD.test(k) ? hidden(v) : withoutSecrets(v)]),
  );
}

/** A credential field's value: each text or number in it as its fingerprint (a list of keys, an object of them). */
function hidden(value: unknown): unknown {
  if (typeof value === 'string') return fingerprint(value);
  if (typeof value === 'number') return fingerprint(String(value));
  if (Array.isArray(value)) return value.map(hidden);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.entries(value as Record<string, unknown>).map(([k, v]) => [k, hidden(v)]));
}

// A form field's name as a server reads it: "+" a space, each %XX the byte it stands for.
const formDecoded = (text: string) =>
  text.replace(/\+/g, ' ').replace(/%([0-9a-f]{2})/gi, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));
// A name a form would give a field; anything else naming a credential is text that may hold the credential itself.
const FORM_FIELD = /^[\w.\-[\]]+$/;

/**
 * A query string or a body that is not JSON as the log keeps it: each form field named like a credential (once
 * its name is decoded) with its value as the fingerprint, the rest as sent; null when a credential is named
 * outside any field's name, and nothing of it may be kept.
 */
function formWithoutSecrets(text: string): string | null {
  if (!SECRET_FIELD.test(formDecoded(text))) return text;
  const kept: string[] = [];
  for (const pair of text.split('&')) {
    const eq = pair.indexOf('=');
    const name = formDecoded(eq < 0 ? pair : pair.slice(0, eq));
    if (!SECRET_FIELD.test(name)) kept.push(pair);
    else if (eq < 0 || !FORM_FIELD.test(name)) return null;
    else kept.push(`${pair.slice(0, eq)}=${fingerprint(formDecoded(pair.slice(eq + 1)))}`);
  }
  return kept.join('&');
}

const notKept = (bytes: number) => `[${bytes} bytes, not kept: they may hold a secret]`;

/** "Bearer <token>" as the log keeps it: the scheme, and the token's fingerprint. */
function authorizationWithoutSecret(header: string | undefined): string | null {
  if (header === undefined) return null;
  const space = header.indexOf(' ');
  return space < 0 ? fingerprint(header) : `${header.slice(0, space)} ${fingerprint(header.slice(space + 1).trim())}`;
}

const json = (status: number, value: unknown): Reply => ({
  status,
  headers: { 'Content-Type': 'application/json; charset=utf-8' },
  body: JSON.stringify(value),
});
const textReply = (status: number, text: string, type = 'text/plain'): Reply => ({
  status,
  headers: { 'Content-Type': `${type}; charset=utf-8` },
  body: text,
});
const notJson = () => textReply(415, 'Le corps JSON doit être envoyé en application/json');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function compile(pattern: string): RegExp {
  const esc = pattern.replace(/[.+?^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*');
  return new RegExp(`^${esc}$`);
}

function matchRoute(route: Route, method: string, pathname: string): Record<string, string> | null {
  if (route.method !== method) return null;
  const a = route.path.split('/');
  const b = pathname.split('/');
  if (a.length !== b.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < a.length; i++) {
    if (a[i].startsWith(':')) {
      if (!b[i]) return null;
      try {
        params[a[i].slice(1)] = decodeURIComponent(b[i]);
      } catch {
        return null;
      }
    } else if (a[i] !== b[i]) return null;
  }
  return params;
}

function bearerOf(req: http.IncomingMessage): string {
  const h = req.headers.authorization ?? '';
  return h.startsWith('Bearer ') ? h.slice(7).trim() : '';
}

export class Standin {
  m = new Model();
  ai = new AiEngine(() => this.m.now());
  faults: Fault[] = [];
  log: LoggedRequest[] = [];
  /** The feed a test put in place of the world's own (`undefined`: the world's own). */
  announcements: unknown = undefined;
  /** Whether the world is kept in a state file across restarts; the feed's note says what becomes of the data. */
  keepsState = false;
  manifest: unknown = null;
  seedName: SeedName;
  private faultSeq = 0;
  private logSeq = 0;
  baseUrl = '';
  /** Told after every handled request, which may have changed the world. */
  onChange: (() => void) | null = null;
  /** The last request answered by a dropped connection, to know the browser's own copy of it. */
  private lastDrop: { request: string; socket: unknown; at: number } | null = null;
  /** Closes the server's idle kept-alive connections. */
  closeIdle: (() => void) | null = null;
  /**
   * Whether /__control/ answers, loopback consent is granted to pages and every origin is answered: only for the
   * test suites. Without them (the demo) the server answers the app alone (see access.ts).
   */
  controlRoutes = true;

  constructor(seedName: SeedName) {
    this.seedName = seedName;
    this.reset(seedName);
  }

  /** A fresh world: every record, token, fault, log entry and AI script goes. */
  reset(seedName: SeedName = this.seedName, keepClock = false) {
    this.lastDrop = null;
    const fixed = keepClock ? this.m.fixedNow : null;
    this.seedName = seedName;
    this.m = new Model();
    this.m.fixedNow = fixed;
    this.ai.reset();
    this.faults = [];
    this.log = [];
    this.announcements = undefined;
    this.manifest = null;
    seed(this.m, seedName);
  }

  /**
   * The announcements feed. A device marks what it finds at its first look as seen, so the world's note is published
   * after the feed's first read, as a real announcement comes after the devices that will show it.
   */
  feed(): unknown {
    if (this.announcements !== undefined) return this.announcements;
    this.m.feedReads += 1;
    return worldAnnouncements(this.m.feedReads > 1, this.keepsState);
  }

  /** The port the server listens on. */
  port(): string {
    return new URL(this.baseUrl).port;
  }

  /** The cross-origin headers of the answer to `req`. */
  corsFor(req: http.IncomingMessage): Record<string, string> {
    return corsHeaders(req.headers.origin, this.controlRoutes);
  }

  async handle(req: http.IncomingMessage, res: http.ServerResponse) {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const method = (req.method ?? 'GET').toUpperCase();
    const raw = await readBody(req);
    const cors = this.corsFor(req);
    const refusal = this.controlRoutes ? null : demoRefusal(req, this.port());
    if (refusal) {
      sendReply(res, textReply(403, refusal), undefined, cors);
      return;
    }
    let reply: Reply;
    const isControl = url.pathname.startsWith('/__control/');
    let entry: LoggedRequest | undefined;
    let framing: Framing | undefined;
    // The browser sends a request again by itself when a connection it reused or opened ahead closes before any
    // answer; the fault stands for one lost answer, so its copy, on another connection at once, is dropped too.
    const sent = method + ' ' + url.pathname + url.search + '\n' + raw.toString('latin1');
    const dropped = this.lastDrop;
    if (dropped && dropped.request === sent && dropped.socket !== req.socket && Date.now() - dropped.at < RESEND_WINDOW_MS) {
      this.lastDrop = null;
      req.socket.destroy();
      return;
    }
    if (!isControl && method !== 'OPTIONS') {
      entry = this.logRequest(req, method, url, raw);
    }
    let fault: Fault | undefined;
    try {
      if (method === 'OPTIONS') {
        // Chromium asks loopback servers for private-network consent on some pages; only the suites grant it: in the
        // demo, a web page elsewhere must not reach this server.
        reply = { status: 204, headers: this.controlRoutes ? { 'Access-Control-Allow-Private-Network': 'true' } : {} };
      } else if (isControl && !this.controlRoutes) {
        reply = textReply(404, 'Not found');
      } else {
        fault = isControl ? undefined : this.takeFault(method, url.pathname);
        if (fault?.after) {
          reply = await this.dispatchSafely(req, method, url, raw);
          if (fault.delayMs) await sleep(fault.delayMs);
          reply = faultReply(fault) ?? reply;
        } else {
          if (fault?.delayMs) await sleep(fault.delayMs);
          // A connection dropped before the handler runs: nothing is answered and nothing changes.
          reply = fault?.drop ? { status: 0 } : (faultReply(fault) ?? (await this.dispatch(req, method, url, raw)));
        }
        if (fault?.contentType !== undefined) reply = { ...reply, headers: { ...(reply.headers ?? {}), 'Content-Type': fault.contentType } };
        framing = fault?.framing;
      }
    } catch (e) {
      reply = errorReply(e);
    }
    if (fault?.drop) {
      this.lastDrop = { request: sent, socket: req.socket, at: Date.now() };
      dropConnection(res, fault.drop);
    } else {
      if (entry) entry.status = reply.status;
      // A client whose kept-alive connection closes before any answer sends the request again itself; while a
      // dropped connection is armed, no connection is kept, so a second request is always the page's own.
      if (this.faults.some((f) => f.drop)) reply = { ...reply, headers: { ...(reply.headers ?? {}), Connection: 'close' } };
      // A drop armed while this answer was on its way: its connection is not idle yet, so closing the idle ones
      // misses it; it ends with its answer.
      res.once('finish', () => {
        if (this.faults.some((f) => f.drop)) res.socket?.end();
      });
      sendReply(res, reply, framing, cors, fault?.stall === true);
    }
    if (method !== 'OPTIONS') this.onChange?.();
  }

  private async dispatchSafely(req: http.IncomingMessage, method: string, url: URL, raw: Buffer): Promise<Reply> {
    try {
      return await this.dispatch(req, method, url, raw);
    } catch (e) {
      return errorReply(e);
    }
  }

  private logRequest(req: http.IncomingMessage, method: string, url: URL, raw: Buffer): LoggedRequest {
    const contentType = req.headers['content-type'] ?? null;
    let body: string | null = null;
    let parsed: unknown;
    if (raw.length) {
      if (contentType?.startsWith('multipart/')) body = `[multipart ${raw.length} bytes]`;
      else {
        const text = raw.toString('utf8');
        try {
          const sent: unknown = JSON.parse(text);
          parsed = withoutSecrets(sent);
          // The text as it came, unless a secret had to go.
          body = JSON.stringify(parsed) === JSON.stringify(sent) ? text : JSON.stringify(parsed);
        } catch {
          // Not JSON: none of the server's routes takes a secret that way, but the log never keeps one all the same.
          body = formWithoutSecrets(text) ?? notKept(raw.length);
        }
      }
    }
    const entry: LoggedRequest = {
      seq: ++this.logSeq,
      at: this.m.now(),
      method,
      path: url.pathname + (url.search && '?' + (formWithoutSecrets(url.search.slice(1)) ?? notKept(url.search.length - 1))),
      pathname: url.pathname,
      authorization: authorizationWithoutSecret(req.headers.authorization),
      contentType,
      body,
      ...(parsed !== undefined ? { json: parsed } : {}),
    };
    this.log.push(entry);
    // A long demo session must not grow without bound; tests clear the log long before this.
    if (this.log.length > MAX_LOG) this.log.splice(0, this.log.length - MAX_LOG);
    return entry;
  }

  private takeFault(method: string, pathname: string): Fault | undefined {
    const f = this.faults.find((x) => (x.method === '*' || x.method === method) && compile(x.path).test(pathname));
    if (!f) return undefined;
    if (f.times > 0) {
      f.times -= 1;
      if (f.times === 0) this.faults = this.faults.filter((x) => x !== f);
    }
    return f;
  }

  private async dispatch(req: http.IncomingMessage, method: string, url: URL, raw: Buffer): Promise<Reply> {
    const p = url.pathname;
    if (p.startsWith('/__control/')) return this.control(method, p, url.searchParams, raw);
    if (p.startsWith('/api/')) return this.api(req, method, url, raw);
    if (p === '/ai/v1/chat/completions' && method === 'POST') return this.provider(req, raw);
    if (p === '/sso/login' && method === 'GET') return this.ssoLogin(url);
    if (p === '/web/env.js' && method === 'GET')
      return textReply(200, `window.__ORVEL_SERVER_URL__ = ${JSON.stringify(this.baseUrl)};\n`, 'application/javascript');
    if (p === '/web/announcements.json' && method === 'GET') return json(200, this.feed());
    if ((p === '/download/orvel/latest.json' || p === '/download/latest.json') && method === 'GET')
      return json(200, this.manifest ?? defaultManifest(this.baseUrl));
    if (p.startsWith('/avatars/') && method === 'GET') {
      const a = this.m.avatars.get(decodeURIComponent(p.slice('/avatars/'.length)));
      if (!a) return textReply(404, 'Avatar introuvable');
      return { status: 200, headers: { 'Content-Type': a.mime_type }, body: a.bytes };
    }
    if (p === '/' && method === 'GET')
      return textReply(200, `Orvel stand-in server (not the real service). API at ${this.baseUrl}/api/\n`);
    return textReply(404, `Rien ici : ${method} ${p}`);
  }

  private async api(req: http.IncomingMessage, method: string, url: URL, raw: Buffer): Promise<Reply> {
    let route: Route | undefined;
    let params: Record<string, string> = {};
    let pathKnown = false;
    for (const r of routes) {
      const got = matchRoute(r, method, url.pathname);
      if (got) {
        route = r;
        params = got;
        break;
      }
      if (matchRoute({ ...r, method }, method, url.pathname)) pathKnown = true;
    }
    if (!route) return textReply(pathKnown ? 405 : 404, pathKnown ? `Méthode non prise en charge : ${method}` : `Point d'accès inconnu : ${url.pathname}`);

    const bearer = bearerOf(req);
    let user: UserRec | undefined;
    let sso = false;
    if (route.auth === 'bearer') {
      const found = this.m.authenticate(bearer);
      if (!found) return textReply(401, 'Jeton invalide ou expiré');
      user = found.user;
      sso = found.sso;
    } else if (route.auth === 'ingest') {
      user = [...this.m.users.values()].find((u) => u.ingestToken && u.ingestToken === bearer);
      if (!user || !user.is_active) return textReply(401, "Jeton d'ingestion invalide");
    }

    let body: unknown;
    let form: FormData | undefined;
    const contentType = req.headers['content-type'] ?? '';
    if (route.multipart) {
      // Without a multipart body the handler still looks its record up first, then asks for the file.
      if (contentType.startsWith('multipart/form-data')) {
        try {
          const request = new Request('http://127.0.0.1/', {
            method: 'POST',
            headers: { 'content-type': contentType },
            body: raw as unknown as BodyInit,
          });
          form = (await request.formData()) as unknown as FormData;
        } catch {
          return textReply(400, 'Formulaire multipart illisible');
        }
      }
    } else if (raw.length) {
      if (!this.controlRoutes && !isJsonType(contentType)) return notJson();
      try {
        body = JSON.parse(raw.toString('utf8'));
      } catch {
        return textReply(400, 'JSON invalide dans le corps de la requête');
      }
    }
    const ctx: Ctx = {
      m: this.m,
      ai: this.ai,
      params,
      query: url.searchParams,
      body,
      form,
      user: user as UserRec,
      sso,
      bearer,
      baseUrl: this.baseUrl,
    };
    const answer = await route.handle(ctx);
    return answerReply(answer);
  }

  private async provider(req: http.IncomingMessage, raw: Buffer): Promise<Reply> {
    if (!this.controlRoutes && raw.length && !isJsonType(req.headers['content-type'])) return notJson();
    const key = bearerOf(req) || null;
    let body: unknown;
    try {
      body = raw.length ? JSON.parse(raw.toString('utf8')) : undefined;
    } catch {
      body = raw.toString('utf8');
    }
    const accepted = !!key && this.ai.keys.has(key);
    this.ai.record('provider', key, accepted, body);
    const oaiError = (status: number, message: string, type: string) => json(status, { error: { message, type, code: null } });
    if (!accepted) return oaiError(401, 'Incorrect API key provided.', 'invalid_request_error');
    if (!body || typeof body !== 'object' || !Array.isArray((body as { messages?: unknown }).messages))
      return oaiError(400, "'messages' is required.", 'invalid_request_error');
    try {
      return json(200, await this.ai.complete(body as Record<string, unknown>, { via: 'provider', key }));
    } catch (e) {
      const err = e instanceof HttpError ? e : new HttpError(500, String(e));
      return oaiError(err.status, err.message, 'server_error');
    }
  }

  /** The external login page: mints a one-time token for the chosen account and returns to the caller. */
  private ssoLogin(url: URL): Reply {
    const q = url.searchParams;
    const redirect = q.get('redirect_uri') ?? '';
    const appId = q.get('app_id') ?? '';
    if (!redirect || !appId) return textReply(400, 'Paramètres manquants : app_id et redirect_uri');
    // The demo's page signs anyone in without a password: it hands the token to the app and its own pages only.
    if (!this.controlRoutes && !demoReturnAllowed(redirect, this.port()))
      return textReply(400, `redirect_uri refusée : « ${redirect} » ; le serveur de démonstration ne renvoie qu'à orvel://callback et à ses propres pages`);
    const email = q.get('email') ?? q.get('login_hint') ?? (q.get('auto') ? ALICE.email : '');
    if (!email) return textReply(200, this.ssoPage(q), 'text/html');
    const user = this.m.userByEmail(email);
    if (!user || !user.is_active) return textReply(404, `Compte inconnu ou désactivé : ${email}`);
    const t = this.m.mintSsoToken(user);
    // The web road receives the token as the fragment, the app scheme as the query parameter.
    const target = /^https?:/i.test(redirect)
      ? `${redirect.split('#')[0]}#${t}`
      : `${redirect}${redirect.includes('?') ? '&' : '?'}token=${encodeURIComponent(t)}`;
    return { status: 302, headers: { Location: target, 'Content-Type': 'text/plain; charset=utf-8' }, body: target };
  }

  private ssoPage(q: URLSearchParams): string {
    const esc = (s: string) => s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
    const hidden = ['app_id', 'redirect_uri'].map((k) => `<input type="hidden" name="${k}" value="${esc(q.get(k) ?? '')}">`).join('');
    const buttons = [...this.m.users.values()]
      .map((u) => `<button name="email" value="${esc(u.email)}">${esc(u.name)} &lt;${esc(u.email)}&gt;</button>`)
      .join('<br>');
    return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Stand-in login</title></head><body style="font-family:sans-serif">
<h1>Stand-in login page</h1><p>This is a local stand-in for the real login service. Choose an account:</p>
<form method="get" action="/sso/login">${hidden}${buttons}</form></body></html>`;
  }

  // ----- controls -----

  private control(method: string, path: string, query: URLSearchParams, raw: Buffer): Reply {
    let body: Record<string, unknown> = {};
    if (raw.length) {
      try {
        const v = JSON.parse(raw.toString('utf8'));
        body = v && typeof v === 'object' ? v : {};
      } catch {
        return textReply(400, 'JSON invalide');
      }
    }
    const userFor = (): UserRec => {
      const key = String(body.email ?? body.userId ?? query.get('email') ?? '');
      const u = this.m.users.get(key) ?? this.m.userByEmail(key);
      if (!u) throw new HttpError(404, `Utilisateur inconnu : ${key}`);
      return u;
    };
    const route = `${method} ${path}`;
    switch (route) {
      case 'POST /__control/reset': {
        const s = body.seed ?? query.get('seed') ?? this.seedName;
        if (s !== 'demo' && s !== 'empty') return textReply(400, 'seed : "demo" ou "empty"');
        this.reset(s, body.keepClock === true);
        return json(200, { ok: true, seed: s });
      }
      case 'GET /__control/state':
        return json(200, this.summary());
      case 'POST /__control/membership': {
        const u = userFor();
        if (body.enforced !== undefined) u.membership.enforced = body.enforced === true;
        if (body.active !== undefined) u.membership.active = body.active === true;
        return json(200, { ...u.membership });
      }
      case 'POST /__control/expire-tokens': {
        const u = body.email || body.userId ? userFor() : null;
        this.m.expireAccessTokens(u ? u.id : null);
        return json(200, { ok: true });
      }
      case 'POST /__control/token-ttl': {
        const ms = body.ms === null ? DEFAULT_ACCESS_TTL_MS : Number(body.ms);
        if (!Number.isFinite(ms) || ms < 0) return textReply(400, 'ms : un nombre de millisecondes');
        this.m.accessTtlMs = ms;
        return json(200, { ms });
      }
      case 'POST /__control/sso-token': {
        const u = userFor();
        return json(200, { token: this.m.mintSsoToken(u) });
      }
      case 'POST /__control/login': {
        const u = userFor();
        return json(200, { ...this.m.openSession(u, false), user: this.m.userView(u) });
      }
      case 'POST /__control/faults': {
        if (typeof body.path !== 'string' || !body.path) return textReply(400, 'path : un motif de chemin');
        // A new fault is a new scenario: a request like the last dropped one is the client's own from now on.
        this.lastDrop = null;
        const f: Fault = {
          id: ++this.faultSeq,
          method: typeof body.method === 'string' ? body.method.toUpperCase() : '*',
          path: body.path,
          status: typeof body.status === 'number' ? body.status : undefined,
          body: typeof body.body === 'string' ? body.body : undefined,
          html: body.html === true,
          delayMs: typeof body.delayMs === 'number' ? body.delayMs : undefined,
          times: typeof body.times === 'number' ? body.times : 1,
          contentType: typeof body.contentType === 'string' ? body.contentType : undefined,
          framing: FRAMINGS.includes(body.framing as Framing) ? (body.framing as Framing) : undefined,
          after: body.after === true,
          drop: DROPS.includes(body.drop as Drop) ? (body.drop as Drop) : undefined,
          stall: body.stall === true,
        };
        this.faults.push(f);
        if (f.drop) this.closeIdle?.();
        return json(200, f);
      }
      case 'GET /__control/faults':
        return json(200, this.faults);
      case 'DELETE /__control/faults':
        this.faults = [];
        return json(200, { ok: true });
      case 'POST /__control/clock': {
        if (body.now === null) this.m.fixedNow = null;
        else if (typeof body.now === 'number') this.m.fixedNow = body.now;
        if (typeof body.advanceMs === 'number') this.m.fixedNow = this.m.now() + body.advanceMs;
        return json(200, { now: this.m.now(), fixed: this.m.fixedNow !== null });
      }
      case 'GET /__control/requests': {
        const method2 = query.get('method')?.toUpperCase();
        const pattern = query.get('path');
        const re = pattern ? compile(pattern) : null;
        return json(200, this.log.filter((e) => (!method2 || e.method === method2) && (!re || re.test(e.pathname))));
      }
      case 'DELETE /__control/requests':
        this.log = [];
        return json(200, { ok: true });
      case 'POST /__control/ai/script': {
        const answers = Array.isArray(body.answers) ? (body.answers as ScriptedAnswer[]) : [body as ScriptedAnswer];
        if (body.replace === true) this.ai.script = [];
        this.ai.script.push(...answers);
        return json(200, { queued: this.ai.script.length });
      }
      case 'POST /__control/ai/behaviour': {
        if (typeof body.delayMs === 'number') this.ai.delayMs = body.delayMs;
        if (body.failStatus === null || typeof body.failStatus === 'number') this.ai.failStatus = body.failStatus as number | null;
        if (Array.isArray(body.keys)) this.ai.keys = new Set(body.keys.map(String));
        return json(200, { delayMs: this.ai.delayMs, failStatus: this.ai.failStatus, keys: [...this.ai.keys] });
      }
      case 'GET /__control/ai/requests':
        return json(200, this.ai.requests);
      case 'DELETE /__control/ai/requests':
        this.ai.requests = [];
        this.ai.script = [];
        return json(200, { ok: true });
      case 'POST /__control/community': {
        if (typeof body.limit === 'number') this.m.communityLimit = body.limit;
        if (body.limit === null) this.m.communityLimit = DEFAULT_COMMUNITY_LIMIT;
        if (typeof body.used === 'number') {
          const u = userFor();
          this.m.communityStatus(u);
          u.community.used = body.used;
        }
        return json(200, { limit: this.m.communityLimit });
      }
      case 'PUT /__control/announcements':
        this.announcements = 'value' in body ? body.value : body;
        return json(200, { ok: true });
      case 'PUT /__control/manifest':
        this.manifest = 'value' in body ? body.value : body;
        return json(200, { ok: true });
      case 'POST /__control/notify': {
        const u = userFor();
        const n = this.m.notify({
          user_id: u.id,
          type: String(body.type ?? 'inbox_message'),
          ...(['title', 'card_title', 'body', 'card_id', 'project_id', 'url'] as const).reduce(
            (acc, k) => (typeof body[k] === 'string' ? { ...acc, [k]: body[k] } : acc),
            {},
          ),
        });
        return json(200, this.m.notificationView(n));
      }
    }
    return textReply(404, `Contrôle inconnu : ${route}`);
  }

  summary() {
    const m = this.m;
    return {
      seed: this.seedName,
      now: m.now(),
      users: [...m.users.values()].map((u) => ({ ...m.userView(u), membership: u.membership })),
      projects: [...m.projects.values()].map((p) => ({
        id: p.id,
        name: p.name,
        owner_type: p.owner_type,
        owner_id: p.owner_id,
        read_only: m.isReadOnly(p),
        columns: m.projectColumns(p.id).map((c) => ({ id: c.id, name: c.name, type: c.type })),
      })),
      organisations: [...m.orgs.values()].map((o) => ({ id: o.id, name: o.name })),
      invitations: [...m.invitations.values()].map((i) => ({ token: i.token, org_id: i.org_id, email: i.email })),
    };
  }
}

function looksJson(text: string | undefined): boolean {
  if (!text) return false;
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** The fault's own answer, when it names one (a status, or an HTML page with status 200). */
function faultReply(fault: Fault | undefined): Reply | undefined {
  if (fault?.status !== undefined) {
    return fault.html
      ? textReply(fault.status, fault.body ?? '<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>', 'text/html')
      : textReply(fault.status, fault.body ?? `Panne simulée (${fault.status})`, looksJson(fault.body) ? 'application/json' : 'text/plain');
  }
  if (fault?.html) return textReply(200, fault.body ?? '<!DOCTYPE html><html><body>Portail captif</body></html>', 'text/html');
  return undefined;
}

/** How soon after a dropped connection the browser's own resend of its request comes. */
const RESEND_WINDOW_MS = 250;

function dropConnection(res: http.ServerResponse, how: Drop) {
  const socket = res.socket;
  if (!socket) return;
  if (how === 'reset') socket.resetAndDestroy();
  else socket.destroy();
}

function sendReply(res: http.ServerResponse, reply: Reply, framing: Framing | undefined, cors: Record<string, string>, stall = false) {
  const headers: Record<string, string> = { ...cors, ...(reply.headers ?? {}) };
  const body = reply.body === undefined ? undefined : Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(reply.body);
  if (framing === 'length') headers['Content-Length'] = String(body?.length ?? 0);
  // Without a length and without chunks, the end of the connection ends the body.
  if (framing === 'none') res.useChunkedEncodingByDefault = false;
  res.writeHead(reply.status, headers);
  if (stall) {
    // The head and the first half of the body go out; the rest never does.
    if (body && body.length > 1) res.write(body.subarray(0, Math.floor(body.length / 2)));
    else res.flushHeaders();
    return;
  }
  if (framing === 'chunked' && body && body.length > 1) {
    const half = Math.floor(body.length / 2);
    res.write(body.subarray(0, half));
    res.end(body.subarray(half));
    return;
  }
  res.end(body);
}

function readBody(req: http.IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function answerReply(answer: Answer): Reply {
  if (answer === undefined) return { status: 204 };
  if (answer && typeof answer === 'object' && 'raw' in answer && Buffer.isBuffer((answer as { raw: unknown }).raw)) {
    const a = answer as { raw: Buffer; contentType: string; headers?: Record<string, string> };
    return { status: 200, headers: { 'Content-Type': a.contentType, ...(a.headers ?? {}) }, body: a.raw };
  }
  return json(200, answer);
}

function errorReply(e: unknown): Reply {
  if (e instanceof HttpError) return e.json !== undefined ? json(e.status, e.json) : textReply(e.status, e.message);
  console.error('stand-in: unexpected failure', e);
  return textReply(500, 'Erreur interne du serveur de démonstration');
}

/** The world's own feed: its welcome from the start, the note on its data once the feed has been read. */
export function worldAnnouncements(notePublished: boolean, keepsState: boolean) {
  const welcome = {
    id: 'standin-welcome',
    title: 'Bienvenue sur le serveur de démonstration',
    body: 'Ce serveur local remplace le vrai service pour les essais et la démonstration.',
    type: 'info',
    date: '2026-01-01',
    icon: '👋',
  };
  const note = {
    id: 'standin-data',
    title: 'Vos données de démonstration',
    body: keepsState
      ? "Le serveur de démonstration garde vos données d'un lancement à l'autre ; « ./run.sh --fresh » repart des données de démonstration."
      : "Les données de ce serveur restent en mémoire et disparaissent quand il s'arrête.",
    type: 'info',
    date: '2026-01-02',
  };
  return notePublished ? [note, welcome] : [welcome];
}

export function defaultManifest(baseUrl: string) {
  const v = '1.4.0';
  const file = (name: string) => ({ url: `${baseUrl}/download/orvel/${name}`, version: v });
  return {
    version: v,
    files: {
      windows_x64: file(`orvel_${v}_x64-setup.exe`),
      macos_arm64: file(`orvel_${v}_aarch64.dmg`),
      macos_x64: file(`orvel_${v}_x64.dmg`),
      linux_x64_deb: file(`orvel_${v}_amd64.deb`),
      linux_arm64_deb: file(`orvel_${v}_arm64.deb`),
      linux_x64_appimage: file(`orvel_${v}_amd64.AppImage`),
      linux_arm64_appimage: file(`orvel_${v}_aarch64.AppImage`),
    },
  };
}

export interface StandinHandle {
  url: string;
  close(): Promise<void>;
  /** The live stand-in, for in-process tests that want to look inside. */
  standin: Standin;
}

export async function startStandin({
  port,
  seed: seedName = 'demo',
  stateFile,
  control = true,
}: {
  port: number;
  seed?: SeedName;
  /** Keep the world in this file: loaded when it exists (else seeded), rewritten after changes. */
  stateFile?: string;
  /** Serve /__control/ (tests start it in-process, so it does by default; the command line only with --control). */
  control?: boolean;
}): Promise<StandinHandle> {
  const standin = new Standin(seedName);
  standin.controlRoutes = control;
  let writer: StateWriter | null = null;
  if (stateFile) {
    const kept = readStateFile(stateFile);
    if (kept) standin.m = kept;
    standin.keepsState = true;
    writer = new StateWriter(stateFile, () => standin.m);
    writer.init();
    standin.onChange = () => writer!.changed();
  }
  const server = http.createServer((req, res) => {
    standin.handle(req, res).catch((e) => {
      console.error('stand-in: request failed', e);
      if (!res.headersSent) res.writeHead(500, { ...standin.corsFor(req), 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('Erreur interne du serveur de démonstration');
    });
  });
  // An idle connection is kept far longer than a client keeps it: a test whose event loop was blocked for a few
  // seconds (screenshots, X tools) would otherwise send on a connection the stand-in had just closed.
  server.keepAliveTimeout = 120_000;
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  const addr = server.address() as AddressInfo;
  standin.baseUrl = `http://127.0.0.1:${addr.port}`;
  standin.closeIdle = () => server.closeIdleConnections();
  return {
    url: standin.baseUrl,
    standin,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
        writer?.flush();
      }),
  };
}
