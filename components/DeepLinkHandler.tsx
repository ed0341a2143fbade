// Hands a link from the shell (launch URL or a URL opened later) on: a sign-in return to the callback
// route; a card link opens its card on the board, or waits for the sign-in as a card link does.
import { useEffect } from 'react';
import { useRouter } from 'expo-router';
import { estDansShell, getCurrentUrls, onOpenUrl } from '../lib/shell';
import { signOnPending, tokenAlreadyHandled, tokenFromLink } from '../lib/sso';
import { cardIdFromLink } from '../lib/cards/links';
import { useAuthStore } from '../stores/auth';
import { useProjectStore } from '../stores/project';
import { openLinkedCard } from './card-link/openLinkedCard';

/** Session-storage mark of a launch card link already opened: a reload must not open it again. */
export const LAUNCH_CARD_HANDLED_KEY = 'orvel-launch-card-handled';

/** The token to hand to the callback route, or null when the links are not a return we asked for. */
export function tokenToHandOver(urls: readonly string[] | null | undefined): string | null {
  const token = tokenFromLink(urls);
  if (!token || tokenAlreadyHandled(token) || !signOnPending()) return null;
  return token;
}

function launchCardHandled(url: string): boolean {
  try {
    return sessionStorage.getItem(LAUNCH_CARD_HANDLED_KEY) === url;
  } catch {
    return false;
  }
}

function rememberLaunchCard(url: string): void {
  try {
    sessionStorage.setItem(LAUNCH_CARD_HANDLED_KEY, url);
  } catch {
    // Without storage a reload opens the launch card once more; nothing is lost.
  }
}

/**
 * The card to open for these links, or null. The launch URL comes back at every mount of the page, so
 * its card opens once per window; each URL handed over later opens its card every time.
 */
export function cardToOpen(urls: readonly string[] | null | undefined, launch: boolean): string | null {
  const id = cardIdFromLink(urls);
  if (!id || !urls) return null;
  if (launch) {
    if (launchCardHandled(urls[0])) return null;
    rememberLaunchCard(urls[0]);
  }
  return id;
}

export default function DeepLinkHandler() {
  const router = useRouter();
  useEffect(() => {
    if (!estDansShell()) return;
    let mounted = true;
    let unlisten: (() => void) | null = null;
    const handle = (urls: string[] | null, launch: boolean) => {
      const token = tokenToHandOver(urls);
      if (token) {
        router.replace({ pathname: '/callback', params: { token } });
        return;
      }
      const card = cardToOpen(urls, launch);
      if (!card) return;
      const { token: session, serverUrl } = useAuthStore.getState();
      if (!session || !serverUrl) {
        useProjectStore.getState().setDeepLinkCard(card);
        return;
      }
      // Not through the card link route: a route pushed over the tabs would put a second board under it.
      void openLinkedCard(serverUrl, session, card).then(() => {
        if (mounted) router.navigate('/(app)/(tabs)/tasks');
      });
    };
    (async () => {
      let urls: string[] | null = null;
      try {
        urls = await getCurrentUrls();
      } catch {
        urls = null;
      }
      if (!mounted) return;
      handle(urls, true);
      try {
        const stop = await onOpenUrl((u) => {
          if (mounted) handle(u, false);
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
