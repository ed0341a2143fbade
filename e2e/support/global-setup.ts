// Starts the stand-in server and a static server for the exported interface, for every end-to-end suite.
import { createServer, type Server } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';

export const STANDIN_PORT = Number(process.env.ORVEL_TEST_STANDIN_PORT || 18787);
export const APP_PORT = Number(process.env.ORVEL_TEST_APP_PORT || 18780);
const DIST = resolve(process.env.ORVEL_DIST_DIR || 'dist');

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.map': 'application/json',
};

/** A single-page-application server: a path that names no file gets index.html. */
export function startSpaServer(root: string, port: number): Promise<Server> {
  const server = createServer((req, res) => {
    let path = '/';
    try {
      path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    } catch {
      // An undecodable path names no file.
    }
    let file = normalize(join(root, path));
    if (!file.startsWith(root)) file = join(root, 'index.html');
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!existsSync(file) || !statSync(file).isFile()) file = join(root, 'index.html');
    res.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    res.end(readFileSync(file));
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

export default async function setup() {
  if (!existsSync(join(DIST, 'index.html'))) {
    throw new Error('dist/ is missing: run `source scripts/test-settings.sh && npm run build:web` first');
  }
  const { startStandin } = await import('../../testing/standin/server');
  const standin = await startStandin({ port: STANDIN_PORT, seed: 'empty' });
  const spa = await startSpaServer(DIST, APP_PORT);
  return async () => {
    const closed = new Promise<void>((ok) => spa.close(() => ok()));
    spa.closeAllConnections();
    await closed;
    await standin.close();
  };
}
