// Shared helpers of the stand-in's contract tests: a server per file and a small HTTP client.
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { StandinHandle, startStandin } from './server';
import { ALICE, BOB } from './seed';
import * as control from './control';

export interface Res {
  status: number;
  headers: Headers;
  text: string;
  json: any;
}

export async function send(base: string, method: string, path: string, opts: { token?: string; body?: unknown; raw?: BodyInit; headers?: Record<string, string> } = {}): Promise<Res> {
  const headers: Record<string, string> = { ...(opts.headers ?? {}) };
  if (opts.token !== undefined) headers.Authorization = `Bearer ${opts.token}`;
  let body: BodyInit | undefined = opts.raw;
  if (opts.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(opts.body);
  }
  const res = await fetch(base + path, { method, headers, body, redirect: 'manual' });
  const text = await res.text();
  let json: any;
  try {
    json = text ? JSON.parse(text) : undefined;
  } catch {
    json = undefined;
  }
  return { status: res.status, headers: res.headers, text, json };
}

/** Starts one stand-in for the file and resets it to `seed` before each test. */
export function useStandin(seed: 'demo' | 'empty' = 'demo') {
  const ctx = { url: '', handle: undefined as StandinHandle | undefined };
  beforeAll(async () => {
    ctx.handle = await startStandin({ port: 0, seed });
    ctx.url = ctx.handle.url;
  });
  afterAll(async () => {
    await ctx.handle?.close();
  });
  beforeEach(async () => {
    if (ctx.url) await control.reset(ctx.url, seed);
  });
  return ctx;
}

export async function signIn(base: string, who: { email: string; password: string } = ALICE) {
  const r = await send(base, 'POST', '/api/auth/login', { body: { email: who.email, password: who.password } });
  if (r.status !== 200) throw new Error(`sign-in failed: ${r.status} ${r.text}`);
  return r.json as { accessToken: string; refreshToken: string; user: { id: string } };
}

/** A client bound to one user's token. */
export async function as(base: string, who: { email: string; password: string } = ALICE) {
  const s = await signIn(base, who);
  const call = (method: string, path: string, body?: unknown) => send(base, method, path, { token: s.accessToken, body });
  return { ...s, call };
}

export { ALICE, BOB, control };
