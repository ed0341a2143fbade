// The end of a session, shared by signing out and deleting the account: the writes still on their way settle,
// the push registration goes, the preferences are emptied, the session is cleared and any saved credentials are
// forgotten.
import { logout, useAuthStore } from '../stores/auth';
import { usePrefsStore } from '../stores/prefs';
import { unregisterPushToken } from '../lib/push';
import { deleteSecureItem, SAVED_CREDENTIALS_KEY } from '../lib/secureStore';
import { queryClient } from '../lib/queryClient';
import { writesSettled } from '../queries/write';

export async function endSession(): Promise<void> {
  // Writes under way or waiting go out with this session's token first, each within its own limits; one the
  // session could not send is said by the write layer.
  await writesSettled(queryClient);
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
