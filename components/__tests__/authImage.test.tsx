import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import AuthImage from '../AuthImage';
import { useAuthStore } from '../../stores/auth';

const SERVER = 'http://server.test:8080';
let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  fetchMock = vi.fn(async () => new Response(new Blob(['png'])));
  vi.stubGlobal('fetch', fetchMock);
  URL.createObjectURL = vi.fn(() => 'blob:image');
  URL.revokeObjectURL = vi.fn();
  useAuthStore.setState({ serverUrl: SERVER });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const shown = (c: HTMLElement) => Array.from(c.querySelectorAll('img')).map((i) => i.getAttribute('src'));

describe('AuthImage', () => {
  it('downloads an image of the session server with the token and releases it when removed', async () => {
    const view = render(<AuthImage uri={`${SERVER}/api/attachments/a1/download`} token="secret" />);
    await waitFor(() => expect(shown(view.container)).toContain('blob:image'));
    expect(fetchMock.mock.calls).toEqual([[`${SERVER}/api/attachments/a1/download`, { headers: { Authorization: 'Bearer secret' } }]]);
    view.unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:image');
  });

  it.each([
    ['another host', 'https://evil.example/x.png'],
    ['another port', 'http://server.test:9090/x.png'],
    ['another scheme', 'https://server.test:8080/x.png'],
  ])('never sends the token to %s', async (_, uri) => {
    const view = render(<AuthImage uri={uri} token="secret" />);
    await waitFor(() => expect(shown(view.container)).toEqual([uri]));
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('shows nothing after a failed download', async () => {
    fetchMock.mockRejectedValueOnce(new Error('offline'));
    const view = render(<AuthImage uri={`${SERVER}/a.png`} token="t" />);
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 10));
    expect(shown(view.container)).toEqual([]);
  });
});
