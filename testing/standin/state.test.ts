// @vitest-environment node
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { startStandin } from './server';
import { StateFileError, deserializeModel, serializeModel } from './state';
import { Model } from './model';
import { DEMO_PASSWORD, seed } from './seed';
import { ALICE, BOB, as, send } from './testkit';

const dirs: string[] = [];
function stateDir(): string {
  const d = mkdtempSync(join(tmpdir(), 'orvel-standin-state-'));
  dirs.push(d);
  return d;
}
afterEach(() => {
  for (const d of dirs.splice(0)) rmSync(d, { recursive: true, force: true });
});

async function until(probe: () => boolean, timeout = 3000) {
  const end = Date.now() + timeout;
  while (!probe()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** What the state file keeps of each account's password. */
function storedHashes(text: string): unknown[] {
  return (JSON.parse(text).model.users.$map as [string, { passwordHash: unknown }][]).map(([, user]) => user.passwordHash);
}

async function loginStatuses(base: string, tries: [string, string][]): Promise<number[]> {
  const statuses: number[] = [];
  for (const [email, password] of tries) statuses.push((await send(base, 'POST', '/api/auth/login', { body: { email, password } })).status);
  return statuses;
}

async function firstColumn(call: (m: string, p: string, b?: unknown) => Promise<{ json: any }>) {
  const projects = (await call('GET', '/api/projects')).json as { id: string }[];
  const detail = (await call('GET', `/api/projects/${projects[0].id}`)).json as { columns: { id: string }[] };
  return detail.columns[0].id;
}

describe('the state file', () => {
  it('keeps cards, sessions and uploaded files across a restart, and ids go on', async () => {
    const file = join(stateDir(), 'state.json');
    const first = await startStandin({ port: 0, seed: 'demo', stateFile: file });
    const alice = await as(first.url, ALICE);
    const column = await firstColumn(alice.call);
    const card = (await alice.call('POST', `/api/columns/${column}/cards`, { title: 'Kept across runs' })).json;
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array([0, 1, 2, 250])], { type: 'image/png' }), 'a.png');
    const avatar = await send(first.url, 'POST', '/api/users/me/avatar', { token: alice.accessToken, raw: form });
    expect(avatar.status).toBeLessThan(300);
    await first.close();

    const second = await startStandin({ port: 0, seed: 'empty', stateFile: file });
    try {
      // Still signed in with the tokens of the first run.
      const cards = await send(second.url, 'GET', `/api/columns/${column}/cards`, { token: alice.accessToken });
      expect(cards.status).toBe(200);
      expect((cards.json as { id: string; title: string }[]).map((c) => c.title)).toContain('Kept across runs');
      const refreshed = await send(second.url, 'POST', '/api/auth/refresh', { body: { refreshToken: alice.refreshToken } });
      expect(refreshed.status).toBe(200);
      const me = await send(second.url, 'GET', '/api/users/me', { token: alice.accessToken });
      const avatarPath = (me.json as { avatar_url: string }).avatar_url;
      const bytes = await fetch(second.url + avatarPath.replace(/^https?:\/\/[^/]+/, '')).then((r) => r.arrayBuffer());
      expect([...new Uint8Array(bytes)]).toEqual([0, 1, 2, 250]);
      const next = (await send(second.url, 'POST', `/api/columns/${column}/cards`, { token: alice.accessToken, body: { title: 'New' } })).json;
      expect(next.id).not.toBe(card.id);
    } finally {
      await second.close();
    }
  });

  it('is written soon after a change, in one step, and a reset goes back to the seed', async () => {
    const dir = stateDir();
    const file = join(dir, 'state.json');
    const handle = await startStandin({ port: 0, seed: 'demo', stateFile: file });
    try {
      expect(existsSync(file)).toBe(true);
      const alice = await as(handle.url, ALICE);
      const column = await firstColumn(alice.call);
      await alice.call('POST', `/api/columns/${column}/cards`, { title: 'Soon on disk' });
      await until(() => readFileSync(file, 'utf8').includes('Soon on disk'));
      expect(readdirSync(dir)).toEqual(['state.json']);
      await send(handle.url, 'POST', '/__control/reset', { body: { seed: 'demo' } });
      await until(() => !readFileSync(file, 'utf8').includes('Soon on disk'));
    } finally {
      await handle.close();
    }
  });

  it('keeps no password, only a salted hash of each, and the logins and a password change last across a restart', async () => {
    const file = join(stateDir(), 'state.json');
    const first = await startStandin({ port: 0, seed: 'demo', stateFile: file });
    const alice = await as(first.url, ALICE);
    const changed = await alice.call('PATCH', '/api/users/me/password', { currentPassword: ALICE.password, newPassword: 'n3w-secret-pw' });
    expect(changed.status).toBe(200);
    await first.close();
    const text = readFileSync(file, 'utf8');
    for (const password of [ALICE.password, 'n3w-secret-pw']) expect(text).not.toContain(password);
    const hashes = storedHashes(text);
    expect(hashes).toEqual([expect.stringMatching(/^scrypt:/), expect.stringMatching(/^scrypt:/)]);
    // Bob's password is the demo's too: his own salt gives another hash.
    expect(new Set(hashes).size).toBe(2);
    const second = await startStandin({ port: 0, seed: 'empty', stateFile: file });
    try {
      expect(await loginStatuses(second.url, [[ALICE.email, 'n3w-secret-pw'], [ALICE.email, ALICE.password], [BOB.email, BOB.password]])).toEqual([200, 400, 200]);
    } finally {
      await second.close();
    }
  });

  it('hashes the passwords a file of an earlier stand-in keeps as typed, as it loads', async () => {
    const file = join(stateDir(), 'state.json');
    const m = new Model();
    seed(m, 'demo');
    const older = JSON.parse(serializeModel(m));
    for (const [, user] of older.model.users.$map) {
      user.password = DEMO_PASSWORD;
      delete user.passwordHash;
    }
    writeFileSync(file, JSON.stringify(older));
    const handle = await startStandin({ port: 0, seed: 'empty', stateFile: file });
    try {
      const text = readFileSync(file, 'utf8');
      expect(text).not.toContain(DEMO_PASSWORD);
      expect(text).not.toContain('"password"');
      expect(storedHashes(text)).toEqual([expect.stringMatching(/^scrypt:/), expect.stringMatching(/^scrypt:/)]);
      expect(await loginStatuses(handle.url, [[ALICE.email, DEMO_PASSWORD], [BOB.email, DEMO_PASSWORD], [ALICE.email, 'wrong']])).toEqual([200, 200, 400]);
      const alice = await as(handle.url, ALICE);
      expect((await alice.call('PATCH', '/api/users/me/password', { currentPassword: DEMO_PASSWORD, newPassword: 'n3w-secret-pw' })).status).toBe(200);
      expect(await loginStatuses(handle.url, [[ALICE.email, 'n3w-secret-pw']])).toEqual([200]);
    } finally {
      await handle.close();
    }
  });

  it.each([
    ['text that is not JSON', '{"version":1,'],
    ['another version', JSON.stringify({ version: 99, model: {} })],
    ['a table that is not one', JSON.stringify({ version: 1, model: { cards: 3 } })],
  ])('refuses %s and leaves the file as it was', async (_name, text) => {
    const file = join(stateDir(), 'state.json');
    writeFileSync(file, text);
    await expect(startStandin({ port: 0, seed: 'demo', stateFile: file })).rejects.toBeInstanceOf(StateFileError);
    expect(readFileSync(file, 'utf8')).toBe(text);
  });

  it('round-trips every kind of value of the world', () => {
    const m = new Model();
    m.addUser({ name: 'A', email: 'a@x', passwordHash: null });
    m.avatars.set('f1', { id: 'f1', filename: 'a', mime_type: 'image/png', size: 2, bytes: Buffer.from([7, 8]) } as never);
    const back = deserializeModel(serializeModel(m));
    expect([...back.users.values()].map((u) => u.email)).toEqual(['a@x']);
    expect(back.avatars.get('f1')!.bytes).toEqual(Buffer.from([7, 8]));
    expect(back.id('c')).toBe(m.id('c'));
  });

  it('the command line names the file, and refuses an unusable one with a clear message', async () => {
    const main = fileURLToPath(new URL('./main.ts', import.meta.url).href);
    const root = fileURLToPath(new URL('../..', import.meta.url).href);
    const run = (args: string[]) =>
      new Promise<{ code: number | null; out: string; err: string }>((resolve) => {
        const child = spawn(process.execPath, ['--import', 'tsx', main, ...args], { cwd: root, stdio: ['ignore', 'pipe', 'pipe'] });
        let out = '';
        let err = '';
        child.stdout.on('data', (d) => {
          out += d;
          // The greeting's last line is the AI provider's.
          if (/AI provider: .*\n/.test(out)) child.kill('SIGTERM');
        });
        child.stderr.on('data', (d) => (err += d));
        child.on('exit', (code) => resolve({ code, out, err }));
      });
    const file = join(stateDir(), 'state.json');
    const ok = await run(['--port', '0', '--state', file]);
    expect(ok.out).toContain(`state kept in ${file}`);
    expect(existsSync(file)).toBe(true);
    writeFileSync(file, 'garbage');
    const bad = await run(['--port', '0', '--state', file]);
    expect(bad.code).toBe(2);
    expect(bad.err).toMatch(/state file .* is unusable: not JSON/);
    expect(readFileSync(file, 'utf8')).toBe('garbage');
  }, 60000);
});
