// Switching the interface language: the interface, then this device, then the account, in that order.
import i18n, { saveLanguage } from '../i18n';
import { usePrefsStore } from '../stores/prefs';

let latest = 0;
let serverTail: Promise<void> = Promise.resolve();

/**
 * Runs the steps of one press. A newer press cancels what remains of an older one, and the account's
 * copy is written after the previous write has settled, so the shown, stored and sent languages end
 * the same whatever the timing.
 */
export async function chooseLanguage(code: string, serverUrl: string, token: string | null): Promise<void> {
  const mine = ++latest;
  const current = () => mine === latest;
  await i18n.changeLanguage(code);
  if (!current()) return;
  await saveLanguage(code);
  if (!current() || !serverUrl || !token) return;
  const previous = serverTail;
  const send = previous.then(() => (current() ? usePrefsStore.getState().save(serverUrl, token, { language: code }) : undefined));
  serverTail = send.catch(() => undefined);
  await send;
}
