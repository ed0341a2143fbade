// Images that the server gives only with the session's bearer token (avatars, covers, attachments).
// The token goes to the session server's own origin and nowhere else: an address on another origin
// is shown as an ordinary image, loaded without it.
import { useEffect, useState } from 'react';

/** True when `address` is on the same origin (scheme, host and port) as the session's server. */
export function isSessionOrigin(address: string, serverUrl: string | null | undefined): boolean {
  if (!serverUrl) return false;
  try {
    return new URL(address).origin === new URL(serverUrl).origin;
  } catch {
    return false;
  }
}

export interface AuthorisedImage {
  /** What the image shows: a local object address, the foreign address itself, or null (nothing yet). */
  src: string | null;
  /** The download (or the image) failed. */
  failed: boolean;
  markFailed: () => void;
}

/**
 * Downloads `address` with the token when it is on the session server, and releases the object
 * address it made when the address or token changes or the component goes. `requireToken`: without
 * a token nothing is downloaded.
 */
export function useAuthorisedImage(
  address: string | null,
  token: string | null | undefined,
  serverUrl: string | null | undefined,
  { requireToken = true }: { requireToken?: boolean } = {},
): AuthorisedImage {
  const own = !!address && isSessionOrigin(address, serverUrl);
  const [local, setLocal] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setFailed(false);
    setLocal(null);
    if (!address || !own || (requireToken && !token)) return;
    let alive = true;
    let made: string | null = null;
    fetch(address, { headers: { Authorization: `Bearer ${token ?? ''}` } })
      .then((res) => res.blob())
      .then((blob) => {
        made = URL.createObjectURL(blob);
        if (alive) setLocal(made);
        else URL.revokeObjectURL(made);
      })
      .catch(() => {
        if (alive) setFailed(true);
      });
    return () => {
      alive = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [address, token, own, requireToken]);

  return { src: !address ? null : own ? local : address, failed, markFailed: () => setFailed(true) };
}
