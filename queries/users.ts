// Accounts: the server administrator's list and changes (server role, active state), and the lookup of a
// user by e-mail address.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { asList, paths } from '../lib/records';
import type { ApiFn, User } from '../lib/types';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
export { usePictureAccess } from './session';
import { recordScope, useResourceWrites, type WriteOutcome, type RefusalPlace } from './write';

export const usersKey = (session: SessionKey) => dataKey(session, 'users');

export function useUsersQuery() {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: usersKey(session),
    enabled: false,
    queryFn: async () => asList<User>(await api('GET', paths.users())),
  });
}

/** The id of the account with this address; null when the answer names none. */
export async function findUserId(api: ApiFn, email: string): Promise<string | null> {
  const found = await api<{ id?: string }>('GET', paths.userSearch(email));
  return found?.id ?? null;
}

export type UserChange = { is_active?: boolean; role?: string };

export function useUserWrites() {
  const { api, session, client, write } = useResourceWrites();
  return useMemo(
    () => ({
      change: (id: string, body: UserChange, onRefusal?: RefusalPlace): Promise<WriteOutcome<User>> =>
        write<User>({
          scope: recordScope('user', id),
          fields: Object.keys(body),
          send: (call) => call<User>('PATCH', paths.user(id), body),
          readBack: async () => asList<User>(await api('GET', paths.users(), undefined, { silent: true }) ?? []).find((u) => u.id === id) ?? null,
          shows: (u) => (body.role === undefined || u.role === body.role) && (body.is_active === undefined || (u.is_active !== false) === body.is_active),
          apply: (u) => client.setQueryData<User[]>(usersKey(session), (list) => list?.map((x) => (x.id === u.id ? { ...x, ...u } : x))),
          onRefusal,
          lateReads: true,
        }),
    }),
    [api, session, client, write],
  );
}
