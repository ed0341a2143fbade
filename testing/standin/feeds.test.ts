// @vitest-environment node
// The announcement feed's fault controls: content type, framing and invalid JSON under a JSON type.
import { describe, expect, it } from 'vitest';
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
