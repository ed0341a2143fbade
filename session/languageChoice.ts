// Switching the interface language: the interface, then this device, then the account, in that order.
import i18n, { saveLanguage } from '../i18n';
import type { SavePrefs } from '../queries/prefs';
import { usePrefsStore } from '../stores/prefs';

let latest = 0;
let storeTail: Promise<unknown> = Promise.resolve();
let serverTail: Promise<unknown> = Promise.resolve();

/**
 * Runs the steps of one press. A newer press cancels what remains of an older one, and each write
 * (this device, the account) waits until the one of the previous press has settled, so the shown,
 * stored and sent languages end the same whatever the timing. Without a session (`save` null) only the
 * interface and this device change. A failed local write rejects.
 */
export async function chooseLanguage(code: string, save: SavePrefs | null): Promise<void> {
  const mine = ++latest;
  const current = () => mine === latest;
  const previous = i18n.language;
  await i18n.changeLanguage(code);
  if (!current()) return;

  const stored = storeTail.then(() => (current() ? saveLanguage(code) : undefined));
  storeTail = stored.catch(() => undefined);
  await stored;
  if (!current() || !save) return;

  const sent = serverTail.then(() => (current() ? save({ language: code }) : undefined));
  serverTail = sent.catch(() => undefined);
  if ((await sent) !== false || !current()) return;
  // The account kept its language: the interface and this device go back to it.
  const back = usePrefsStore.getState().prefs.language ?? previous;
  await i18n.changeLanguage(back);
  if (current()) await saveLanguage(back);
}
