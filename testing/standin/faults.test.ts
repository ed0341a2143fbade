// @vitest-environment node
// Faults that strike after the server has acted, bodies that never end, dropped connections and a failing refresh.
import http from 'node:http';
import { describe, expect, it } from 'vitest';
import { as, control, send, signIn, useStandin } from './testkit';

const s = useStandin('demo');

async function inbox() {
  const st = await control.state(s.url);
  return st.projects[0].columns[0].id;
}

async function titles(alice: Awaited<ReturnType<typeof as>>, col: string) {
  return ((await alice.call('GET', `/api/columns/${col}/cards`)).json as Array<{ title: string }>).map((c) => c.title);
}

/** The outcome of a request as a client sees it: a status and text, or the network failure. */
async function attempt(url: string, init: RequestInit): Promise<{ status: number; text: string } | 'network'> {
  try {
    const res = await fetch(url, init);
    return { status: res.status, text: await res.text() };
  } catch {
    return 'network';
  }
}

describe('faults after the server has acted', () => {
  it.each([
    ['a 502', { status: 502 }, { status: 502, text: 'Panne simulée (502)' }],
    ['an HTML page with status 200', { html: true }, { status: 200, text: '<!DOCTYPE html><html><body>Portail captif</body></html>' }],
    ['an HTML error page', { status: 502, html: true }, { status: 502, text: '<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>' }],
    ['a closed connection', { drop: 'close' as const }, 'network'],
    ['a reset connection', { drop: 'reset' as const }, 'network'],
  ])('%s: the card is made once, the answer is the fault', async (_n, fault, seen) => {
    const alice = await as(s.url);
    const col = await inbox();
    await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', after: true, ...fault });
    const got = await attempt(`${s.url}/api/columns/${col}/cards`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${alice.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ title: 'Une fois' }),
    });
    expect(got).toEqual(seen);
    expect((await titles(alice, col)).filter((t) => t === 'Une fois')).toHaveLength(1);
  });

  it("drops the browser's own copy of a request whose connection it dropped, and only that copy", async () => {
    const alice = await as(s.url);
    const col = await inbox();
    const post = () =>
      attempt(`${s.url}/api/columns/${col}/cards`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${alice.accessToken}`, 'Content-Type': 'application/json', Connection: 'close' },
        body: JSON.stringify({ title: 'Renvoyée' }),
      });
    await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', after: true, drop: 'close' });
    expect(await post()).toBe('network');
    // The same request at once on another connection is the resend a browser makes by itself.
    expect(await post()).toBe('network');
    expect((await titles(alice, col)).filter((t) => t === 'Renvoyée')).toHaveLength(1);
    // Once another fault is armed (here none is left), the same request is the client's own again.
    await control.clearFaults(s.url);
    await control.addFault(s.url, { method: 'GET', path: '/nothing' });
    expect(await post()).toMatchObject({ status: 200 });
    expect((await titles(alice, col)).filter((t) => t === 'Renvoyée')).toHaveLength(2);
  });

  it('holds the real answer back after acting', async () => {
    const alice = await as(s.url);
    const col = await inbox();
    await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', after: true, delayMs: 3000 });
    let settled = false;
    const pending = alice.call('POST', `/api/columns/${col}/cards`, { title: 'Retenue' }).finally(() => (settled = true));
    // Made while its answer is still held back.
    while (!(await titles(alice, col)).includes('Retenue')) await new Promise((r) => setTimeout(r, 50));
    expect(settled).toBe(false);
    const r = await pending;
    expect([r.status, r.json.title]).toEqual([200, 'Retenue']);
  });

  it('a connection dropped before acting changes nothing', async () => {
    const alice = await as(s.url);
    const col = await inbox();
    await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', drop: 'close' });
    const got = await attempt(`${s.url}/api/columns/${col}/cards`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${alice.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ title: 'Jamais' }),
    });
    expect(got).toBe('network');
    expect(await titles(alice, col)).not.toContain('Jamais');
  });
});

describe('a body that never ends', () => {
  it.each([
    ['before acting', false],
    ['after acting', true],
  ])('%s: the head arrives, the body never finishes', async (_n, after) => {
    const alice = await as(s.url);
    const col = await inbox();
    await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', stall: true, after });
    const controller = new AbortController();
    const res = await fetch(`${s.url}/api/columns/${col}/cards`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${alice.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ title: 'Sans fin' }),
      signal: controller.signal,
    });
    expect(res.status).toBe(200);
    const body = res.text();
    const outcome = await Promise.race([body.then(() => 'ended'), new Promise((r) => setTimeout(() => r('still open'), 500))]);
    expect(outcome).toBe('still open');
    controller.abort();
    await expect(body).rejects.toThrow();
    // The stalled answer is the real one, so the card was made either way.
    expect(await titles(alice, col)).toContain('Sans fin');
  });
});

describe('a refresh answered 500 once', () => {
  it('fails once and leaves the refresh token good for the next try', async () => {
    const first = await signIn(s.url);
    await control.addFault(s.url, { method: 'POST', path: '/api/auth/refresh', status: 500 });
    const failed = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    expect(failed.status).toBe(500);
    const next = await send(s.url, 'POST', '/api/auth/refresh', { body: { refreshToken: first.refreshToken } });
    expect(next.status).toBe(200);
    expect(next.json.accessToken).toEqual(expect.any(String));
  });
});

describe('connections while a drop is armed', () => {
  function get(agent: http.Agent, path: string): Promise<{ status: number; connection: string | undefined; socket: import('node:net').Socket }> {
    return new Promise((resolve, reject) => {
      const req = http.get(`${s.url}${path}`, { agent }, (res) => {
        res.resume();
        res.on('end', () => resolve({ status: res.statusCode ?? 0, connection: res.headers.connection, socket: req.socket! }));
      });
      req.on('error', reject);
    });
  }
  const closed = (socket: import('node:net').Socket) =>
    socket.destroyed ? Promise.resolve() : new Promise<void>((r) => socket.once('close', () => r()));

  it('closes idle kept-alive connections when armed, and answers with Connection: close until it is spent', async () => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      const before = await get(agent, '/web/announcements.json');
      expect(before.connection).toBe('keep-alive');
      await control.addFault(s.url, { method: 'POST', path: '/api/columns/*/cards', drop: 'close' });
      await closed(before.socket);
      const armed = await get(agent, '/web/announcements.json');
      expect(armed.connection).toBe('close');
      await control.clearFaults(s.url);
      expect((await get(agent, '/web/announcements.json')).connection).toBe('keep-alive');
    } finally {
      agent.destroy();
    }
  });
});
