// The exported interface and the servers every end-to-end file starts for itself, each on a free port.
import { createServer, type Server } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';

export const DIST = resolve(process.env.ORVEL_DIST_DIR || 'dist');
/** The stand-in's address as the test build compiles it in; servers rewrite it to the one they talk to. */
export const STANDIN_SENTINEL = 'http://orvel-standin.invalid';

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
const TEXT = new Set(['.html', '.js', '.json', '.css', '.map', '']);

/**
 * A single-page-application server: a path that names no file gets index.html. With `standinUrl`, the
 * stand-in's placeholder address in text files becomes that address. Port 0 takes a free one.
 */
export function startSpaServer(root: string, port: number, standinUrl?: string): Promise<Server> {
  const texts = new Map<string, Buffer>();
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
    if (!standinUrl || !TEXT.has(extname(file))) {
      res.end(readFileSync(file));
      return;
    }
    let body = texts.get(file);
    if (!body) {
      body = Buffer.from(readFileSync(file, 'utf8').split(STANDIN_SENTINEL).join(standinUrl));
      texts.set(file, body);
    }
    res.end(body);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

export function serverUrl(server: Server): string {
  return `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
}

/** Checked once before any file starts: each file then serves this build. */
export default function setup() {
  if (!existsSync(join(DIST, 'index.html'))) {
    throw new Error('dist/ is missing: run `source scripts/test-settings.sh && npm run build:web` first');
  }
  const index = readFileSync(join(DIST, 'index.html'), 'utf8');
  // The page loads its script in several pieces: the compiled-in addresses sit in one of them.
  const scripts = [...index.matchAll(/src="\/(_expo\/static\/js\/web\/[^"]+\.js)"/g)].map((m) => m[1]);
  if (scripts.length > 0 && !scripts.some((f) => readFileSync(join(DIST, f), 'utf8').includes(STANDIN_SENTINEL))) {
    throw new Error('dist/ is not the test build: run `source scripts/test-settings.sh && npm run build:web` first');
  }
}
