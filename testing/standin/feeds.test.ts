// @vitest-environment node
// The announcement feed: its fault controls (content type, framing, invalid JSON under a JSON type), and the
// world's own feed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { startStandin } from './server';
import { control, send, useStandin } from './testkit';

const s = useStandin('empty');
const FEED = '/web/announcements.json';

describe('announcement feed faults', () => {
  it.each([
    { framing: undefined, length: null, chunked: 'chunked' },
    { framing: 'length' as const, length: 'declared', chunked: null },
    { framing: 'none' as const, length: null, chunked: null },
    { framing: 'chunked' as const, length: null, chunked: 'chunked' },
  ])('framing $framing: Content-Length $length, Transfer-Encoding $chunked', async ({ framing, length, chunked }) => {
    await control.setAnnouncements(s.url, [{ id: 'a', title: 'T', body: 'B' }]);
    if (framing) await control.addFault(s.url, { path: FEED, framing });
    const r = await send(s.url, 'GET', FEED);
    expect(r.status).toBe(200);
    expect(r.json).toEqual([{ id: 'a', title: 'T', body: 'B' }]);
    expect(r.headers.get('content-length')).toBe(length === null ? null : String(Buffer.byteLength(r.text)));
    expect(r.headers.get('transfer-encoding')).toBe(chunked);
    expect(r.headers.get('content-type')).toContain('application/json');
  });

  it('serves the real feed under another content type, then as before', async () => {
    await control.addFault(s.url, { path: FEED, contentType: 'text/plain' });
    const first = await send(s.url, 'GET', FEED);
    expect(first.headers.get('content-type')).toBe('text/plain');
    expect(Array.isArray(first.json)).toBe(true);
    expect((await send(s.url, 'GET', FEED)).headers.get('content-type')).toContain('application/json');
  });

  it('serves invalid JSON under a JSON type', async () => {
    await control.addFault(s.url, { path: FEED, status: 200, body: '{"announcements": [', contentType: 'application/json' });
    const r = await send(s.url, 'GET', FEED);
    expect(r.status).toBe(200);
    expect(r.headers.get('content-type')).toBe('application/json');
    expect(r.text).toBe('{"announcements": [');
  });
});

describe("the world's own feed", () => {
  const ids = async (base: string) => ((await send(base, 'GET', FEED)).json as { id: string }[]).map((a) => a.id);

  it('publishes its note after the first read, which a device marks seen; a reset starts again', async () => {
    expect(await ids(s.url)).toEqual(['standin-welcome']);
    expect(await ids(s.url)).toEqual(['standin-data', 'standin-welcome']);
    const note = ((await send(s.url, 'GET', FEED)).json as { id: string; body: string }[])[0];
    expect(note.body).toBe("Les données de ce serveur restent en mémoire et disparaissent quand il s'arrête.");
    await control.reset(s.url, 'empty');
    expect(await ids(s.url)).toEqual(['standin-welcome']);
  });

  it('with a state file, says the data is kept, and remembers across restarts that the feed was read', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'standin-feed-'));
    try {
      const file = join(dir, 'state.json');
      let kept = await startStandin({ port: 0, seed: 'demo', stateFile: file });
      expect(await ids(kept.url)).toEqual(['standin-welcome']);
      await kept.close();
      kept = await startStandin({ port: 0, seed: 'demo', stateFile: file });
      const feed = (await send(kept.url, 'GET', FEED)).json as { id: string; body: string }[];
      expect(feed.map((a) => a.id)).toEqual(['standin-data', 'standin-welcome']);
      expect(feed[0].body).toContain("garde vos données d'un lancement à l'autre");
      await kept.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
