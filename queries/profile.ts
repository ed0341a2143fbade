// The signed-in user's own record: the name, the picture and the password, each written on the record
// layer in the user's scope, and read back from the account itself when an answer was lost.
import { useMemo } from 'react';
import { uploadFile } from '../lib/api';
import type { ApiFn, User } from '../lib/types';
import { useAuthStore } from '../stores/auth';
import { useApi, useSessionKey } from './session';
import { recordScope, useRecordBusy, useRecordWrites, type WriteOutcome, type RefusalPlace } from './write';

const ME = '/api/users/me';

/** Patches the session's user as it is now, so that overlapping saves both survive. */
function patchUser(patch: Partial<User>): void {
  const current = useAuthStore.getState().user;
  if (current) useAuthStore.getState().setUser({ ...current, ...patch });
}

/** The account as the server holds it now, for the read-back of a write whose answer never came. */
const readMe = (api: ApiFn) => () => api<User>('GET', ME, undefined, { silent: true });

export interface EditorHold {
  /** The editor's field still holds exactly what was sent. */
  holds: () => boolean;
  close: () => void;
  /** Where the server's refusal is said: the editor's error line. */
  onRefusal?: RefusalPlace;
  /** That place is a form's error line, which shows what the call function said too. */
  keepsSaid?: boolean;
}

export function useProfileWrites() {
  const api = useApi();
  const [serverUrl, userId] = useSessionKey();
  const write = useRecordWrites(api);
  const scope = recordScope('user', userId ?? '');
  const busy = useRecordBusy(scope);

  return useMemo(
    () => ({
      /** Whether a write to the account runs or waits. */
      busy,
      saveName: (name: string, editor: EditorHold): Promise<WriteOutcome<User>> =>
        write<User>({
          scope,
          fields: ['name'],
          send: (call) => call<User>('PATCH', ME, { name }),
          readBack: readMe(api),
          shows: (me) => me.name === name,
          apply: (me) => {
            if (typeof me.name === 'string') patchUser({ name: me.name });
          },
          ...editor,
          lateReads: true,
        }),
      /** Uploads a new picture; the account's address tells whether a lost answer's upload was stored. */
      uploadAvatar: (form: FormData, onRefusal?: RefusalPlace): Promise<WriteOutcome<Pick<User, 'avatar_url'>>> => {
        const before = useAuthStore.getState().user?.avatar_url ?? null;
        return write<Pick<User, 'avatar_url'>>({
          scope,
          fields: ['avatar_url'],
          // A multipart upload has its own road to the server, which never repeats.
          send: () => uploadFile<Pick<User, 'avatar_url'>>(serverUrl, `${ME}/avatar`, form),
          readBack: readMe(api),
          shows: (me) => typeof me.avatar_url === 'string' && me.avatar_url !== before,
          apply: (me) => {
            if (typeof me?.avatar_url === 'string') patchUser({ avatar_url: me.avatar_url });
          },
          onRefusal,
          lateReads: true,
        });
      },
      /** Sent once: a repeat after a refusal or a lost answer could carry a password that no longer holds. No read shows a password. */
      changePassword: (currentPassword: string, newPassword: string, editor: EditorHold): Promise<WriteOutcome<unknown>> =>
        write<unknown>({
          scope,
          send: (call) => call('PATCH', `${ME}/password`, { currentPassword, newPassword }, { noRetry: true }),
          ...editor,
        }),
      /** Sent once: a repeat could carry a password that the first request already made useless. */
      deleteAccount: (password: string, onRefusal: RefusalPlace): Promise<WriteOutcome<unknown>> =>
        write<unknown>({
          scope,
          deletes: true,
          send: (call) => call('DELETE', ME, password ? { password } : {}, { noRetry: true }),
          onRefusal,
          keepsSaid: true,
        }),
    }),
    [api, busy, scope, serverUrl, write],
  );
}
