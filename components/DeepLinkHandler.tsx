// Hands a sign-in return from the shell (launch URL or a URL opened later) to the callback route.
import { useEffect } from 'react';
import { useRouter } from 'expo-router';
import { estDansShell, getCurrentUrls, onOpenUrl } from '../lib/shell';
import { signOnPending, tokenAlreadyHandled, tokenFromLink } from '../lib/sso';

/** The token to hand to the callback route, or null when the links are not a return we asked for. */
export function tokenToHandOver(urls: readonly string[] | null | undefined): string | null {
  const token = tokenFromLink(urls);
  if (!token || tokenAlreadyHandled(token) || !signOnPending()) return null;
  return token;
}

export default function DeepLinkHandler() {
  const router = useRouter();
  useEffect(() => {
    if (!estDansShell()) return;
    let mounted = true;
    let unlisten: (() => void) | null = null;
    const handle = (urls: string[] | null) => {
      const token = tokenToHandOver(urls);
      if (token) router.replace({ pathname: '/callback', params: { token } });
    };
    (async () => {
      let urls: string[] | null = null;
      try {
        urls = await getCurrentUrls();
      } catch {
        urls = null;
      }
      if (!mounted) return;
      handle(urls);
      try {
        const stop = await onOpenUrl((u) => {
          if (mounted) handle(u);
        });
        if (mounted) unlisten = stop;
        else stop();
      } catch {
        // Without the subscription only the launch URL is handled.
      }
    })();
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, [router]);
  return null;
}
