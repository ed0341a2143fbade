import { act, cleanup, render, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import Avatar from '../Avatar';
import { useAuthorisedImage } from '../../lib/useAuthorisedImage';

const SERVER = 'http://server.test:8080';
let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  fetchMock = vi.fn(async () => new Response(new Blob(['png'])));
  vi.stubGlobal('fetch', fetchMock);
  URL.createObjectURL = vi.fn(() => 'blob:photo');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const shownImages = (c: HTMLElement) => Array.from(c.querySelectorAll('img')).map((i) => i.getAttribute('src'));

describe('Avatar photo', () => {
  it.each([
    { name: 'a path on the server', avatarUrl: '/avatars/a.png', fetched: `${SERVER}/avatars/a.png`, shown: 'blob:photo' },
    { name: 'an absolute address on the server', avatarUrl: `${SERVER}/x.png`, fetched: `${SERVER}/x.png`, shown: 'blob:photo' },
    { name: 'an address on another origin', avatarUrl: 'https://cdn.example/a.png', fetched: null, shown: 'https://cdn.example/a.png' },
    { name: 'another port of the same host', avatarUrl: 'http://server.test:9090/a.png', fetched: null, shown: 'http://server.test:9090/a.png' },
  ])('$name', async ({ avatarUrl, fetched, shown }) => {
    const { container } = render(<Avatar name="Bob Durand" avatarUrl={avatarUrl} serverUrl={SERVER} token="secret" />);
    await waitFor(() => expect(shownImages(container)).toContain(shown));
    if (fetched) {
      expect(fetchMock).toHaveBeenCalledTimes(1);
      expect(fetchMock.mock.calls[0][0]).toBe(fetched);
      expect(fetchMock.mock.calls[0][1]).toEqual({ headers: { Authorization: 'Bearer secret' } });
    } else {
      expect(fetchMock).not.toHaveBeenCalled();
    }
  });

  it.each([
    { name: 'no token', props: { avatarUrl: '/a.png', serverUrl: SERVER } },
    { name: 'no server', props: { avatarUrl: 'https://cdn.example/a.png', token: 't' } },
    { name: 'no photo', props: { serverUrl: SERVER, token: 't' } },
  ])('initials with $name', async ({ props }) => {
    const { container, getByText } = render(<Avatar name="bob durand" size={40} {...props} />);
    expect(getByText('BD')).toBeTruthy();
    expect(shownImages(container)).toEqual([]);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('a failed download shows the initials, and removal releases the photo', async () => {
    // The disc also shows while the download runs: the failure must have arrived before the check.
    let fail: (e: Error) => void = () => {};
    const download = () => new Promise<Response>((_, reject) => (fail = reject));
    fetchMock.mockImplementationOnce(download).mockImplementationOnce(download);
    const image = renderHook(() => useAuthorisedImage(`${SERVER}/a.png`, 't', SERVER));
    expect(image.result.current.failed).toBe(false);
    act(() => fail(new Error('offline')));
    await waitFor(() => expect(image.result.current.failed).toBe(true));
    image.unmount();

    const failed = render(<Avatar name="Alice Martin" avatarUrl="/a.png" serverUrl={SERVER} token="t" />);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    await act(async () => {
      fail(new Error('offline'));
      // Every step of the download's chain runs before a timer does.
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(failed.getByText('AM')).toBeTruthy();
    expect(shownImages(failed.container)).toEqual([]);
    failed.unmount();
    const ok = render(<Avatar name="Alice Martin" avatarUrl="/b.png" serverUrl={SERVER} token="t" />);
    await waitFor(() => expect(shownImages(ok.container)).toContain('blob:photo'));
    ok.unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:photo');
  });
});
