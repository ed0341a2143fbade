// @vitest-environment node
import http from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { APP_ORIGIN } from './access';
import { StandinHandle, startStandin } from './server';
import { ALICE } from './seed';

interface Asked {
  status: number;
  headers: http.IncomingHttpHeaders;
  text: string;
}

/** One request as any client may send it, its Host header included (fetch would set its own). */
function ask(base: string, method: string, path: string, headers: Record<string, string> = {}, body?: string): Promise<Asked> {
  const u = new URL(base);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, method, path, headers }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const SIGN_IN = JSON.stringify({ email: ALICE.email, password: ALICE.password });
const asJson = { 'Content-Type': 'application/json' };
const asText = { 'Content-Type': 'text/plain;charset=UTF-8' };
const sso = (redirect: string, email = true) =>
  `/sso/login?app_id=orvel&redirect_uri=${encodeURIComponent(redirect)}${email ? `&email=${encodeURIComponent(ALICE.email)}` : ''}`;

describe('who the server answers', () => {
  let demo: StandinHandle;
  let suites: StandinHandle;
  beforeAll(async () => {
    demo = await startStandin({ port: 0, seed: 'demo', control: false });
    suites = await startStandin({ port: 0, seed: 'demo' });
  });
  afterAll(async () => {
    await demo.close();
    await suites.close();
  });

  // What a request gets without the controls (the demo) and with them (the suites): the status, and for the
  // demo's refusals the start of their plain reason.
  const own = (h: StandinHandle) => new URL(h.url).host;
  const port = (h: StandinHandle) => new URL(h.url).port;
  type Row = [name: string, request: (h: StandinHandle) => Promise<Asked>, demo: number, suites: number, reason?: string];
  const rows: Row[] = [
    ['a sign-in from the app', (h) => ask(h.url, 'POST', '/api/auth/login', { ...asJson, Origin: APP_ORIGIN }, SIGN_IN), 200, 200],
    ['a sign-in with no Origin (curl)', (h) => ask(h.url, 'POST', '/api/auth/login', asJson, SIGN_IN), 200, 200],
    ['a sign-in from its own origin', (h) => ask(h.url, 'POST', '/api/auth/login', { ...asJson, Origin: `http://${own(h)}` }, SIGN_IN), 200, 200],
    ['the app at localhost', (h) => ask(h.url, 'GET', '/web/env.js', { Host: `localhost:${port(h)}`, Origin: APP_ORIGIN }), 200, 200],
    ['a web site\'s sign-in', (h) => ask(h.url, 'POST', '/api/auth/login', { ...asJson, Origin: 'https://evil.example' }, SIGN_IN), 403, 200, 'Origine refusée'],
    ['a web site\'s preflight', (h) => ask(h.url, 'OPTIONS', '/api/projects', { Origin: 'https://evil.example', 'Access-Control-Request-Method': 'GET' }), 403, 204, 'Origine refusée'],
    ['an opaque origin', (h) => ask(h.url, 'GET', '/web/announcements.json', { Origin: 'null' }), 403, 200, 'Origine refusée'],
    ['a site the browser resolved to this port', (h) => ask(h.url, 'GET', '/web/env.js', { Host: `evil.example:${port(h)}` }), 403, 200, 'Hôte refusé'],
    ['another port of loopback', (h) => ask(h.url, 'GET', '/web/env.js', { Host: '127.0.0.1:1' }), 403, 200, 'Hôte refusé'],
    ['a sign-in sent as text, with no preflight', (h) => ask(h.url, 'POST', '/api/auth/login', { ...asText, Origin: APP_ORIGIN }, SIGN_IN), 415, 200, 'Le corps JSON'],
    ['a sign-in sent as text, with no Origin', (h) => ask(h.url, 'POST', '/api/auth/login', asText, SIGN_IN), 415, 200, 'Le corps JSON'],
    ['an AI call sent as text', (h) => ask(h.url, 'POST', '/ai/v1/chat/completions', { ...asText, Authorization: 'Bearer sk-standin-test' }, '{"messages":[]}'), 415, 200, 'Le corps JSON'],
    ['a sign-on returning to a web site', (h) => ask(h.url, 'GET', sso('https://evil.example/cb')), 400, 302, 'redirect_uri refusée'],
    ['its chooser for a web site', (h) => ask(h.url, 'GET', sso('https://evil.example/cb', false)), 400, 200, 'redirect_uri refusée'],
    ['a sign-on returning to a look-alike of the app', (h) => ask(h.url, 'GET', sso('orvel://callback.evil.example/')), 400, 302, 'redirect_uri refusée'],
    ['a sign-on returning to the app', (h) => ask(h.url, 'GET', sso('orvel://callback')), 302, 302],
    ['a sign-on returning to its own web page', (h) => ask(h.url, 'GET', sso(`http://${own(h)}/web/callback`)), 302, 302],
  ];

  it.each(rows)('%s', async (_name, request, demoStatus, suitesStatus, reason) => {
    const [d, t] = [await request(demo), await request(suites)];
    expect([d.status, t.status]).toEqual([demoStatus, suitesStatus]);
    if (reason) {
      expect(d.text.startsWith(reason), d.text).toBe(true);
      expect(d.headers['content-type']).toMatch(/^text\/plain/);
      // Never readable by another site: at most the app reads why.
      expect([undefined, APP_ORIGIN]).toContain(d.headers['access-control-allow-origin']);
      expect(d.headers.location).toBeUndefined();
    }
  });

  it('names the app, and only the app, as the origin it answers across origins', async () => {
    const preflight = await ask(demo.url, 'OPTIONS', '/api/projects', {
      Origin: APP_ORIGIN,
      'Access-Control-Request-Method': 'GET',
      'Access-Control-Request-Headers': 'authorization',
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers['access-control-allow-origin']).toBe(APP_ORIGIN);
    expect(preflight.headers['access-control-allow-headers']).toBe('authorization, content-type');
    expect(preflight.headers.vary).toBe('Origin');
    expect(preflight.headers['access-control-allow-private-network']).toBeUndefined();
    const curl = await ask(demo.url, 'GET', '/web/env.js');
    expect(curl.headers['access-control-allow-origin']).toBeUndefined();
    // The suites' own servers serve the interface from origins of their own.
    const suite = await ask(suites.url, 'GET', '/web/env.js', { Origin: 'http://127.0.0.1:9' });
    expect(suite.headers['access-control-allow-origin']).toBe('*');
  });

  it('sends the sign-on token to the app and to its own pages only', async () => {
    const app = await ask(demo.url, 'GET', sso('orvel://callback'));
    expect(app.headers.location).toMatch(/^orvel:\/\/callback\?token=[^&]+$/);
    const web = await ask(demo.url, 'GET', sso(`http://localhost:${port(demo)}/web/callback`));
    expect(web.headers.location).toMatch(new RegExp(`^http://localhost:${port(demo)}/web/callback#.+`));
  });
});
