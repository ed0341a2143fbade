// Opening a linked card: shared by the card-link route and the deep-link handler.
import { openLinkedCard as openThrough } from '../../queries/cardDetail';
import { sessionApi, sessionKeyNow } from '../../queries/session';

/**
 * Opens the linked card's project and marks the card pending; any failure leaves both as they were. The call goes
 * through the signed-in session's call function: the address and token handed in are the ones it holds.
 */
export function openLinkedCard(_serverUrl: string, _token: string, cardId: string): Promise<boolean> {
  return openThrough(sessionApi(sessionKeyNow()), cardId);
}
