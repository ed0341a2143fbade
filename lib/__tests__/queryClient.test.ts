import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));

import { makeApi } from '../api';
import { onApiNotice, type ApiNotice } from '../notices';
import { makeQueryClient } from '../queryClient';

afterEach(() => vi.unstubAllGlobals());

function answering(body: string, status = 200) {
  vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status })));
}

describe('a load through the query client', () => {
  it.each([
    { name: 'a page that is not JSON', body: '<html>portal</html>', notices: [{ message: 't(cardDetail.loadFailed)', type: 'error' }] },
    { name: 'a JSON answer', body: '{"ok":true}', notices: [] },
  ])('$name: the load failure is said once, and only for an unreadable answer', async ({ body, notices }) => {
    answering(body);
    const heard: ApiNotice[] = [];
    const stop = onApiNotice((n) => heard.push(n));
    const client = makeQueryClient();
    const api = makeApi('http://srv.test', 't');
    await client.fetchQuery({ queryKey: ['x'], queryFn: () => api('GET', '/api/x') }).catch(() => undefined);
    stop();
    expect(heard).toEqual(notices);
  });
});
