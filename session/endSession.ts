// The end of a session, shared by signing out and deleting the account: the push registration goes,
// the preferences are emptied, the session is cleared and any saved credentials are forgotten.
import { logout, useAuthStore } from '../stores/auth';
import { usePrefsStore } from '../stores/prefs';
import { unregisterPushToken } from '../lib/push';
import { deleteSecureItem, SAVED_CREDENTIALS_KEY } from '../lib/secureStore';

export async function endSession(): Promise<void> {
  const { token, serverUrl } = useAuthStore.getState();
  if (token && serverUrl) {
    try {
      await unregisterPushToken(serverUrl, token);
    } catch {
      // Best effort.
    }
  }
  usePrefsStore.getState().reset();
  logout();
  try {
    await deleteSecureItem(SAVED_CREDENTIALS_KEY);
  } catch {
    // This platform keeps no saved credentials.
  }
}
