// The user's access tokens (the ingest token and the personal API token): whether each exists, and issuing
// a new one, shown once and never cached.
import { useMemo } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { IssuedToken, TokenStatus } from '../lib/types';
import { dataKey, useApi, useSessionKey } from './session';
import { recordScope, useRecordBusy, useRecordWrites, type RefusalPlace } from './write';

export type TokenKind = 'ingest' | 'api';
const PATHS: Record<TokenKind, string> = { ingest: '/api/users/me/ingest-token', api: '/api/users/me/api-token' };

/** A token's state; the issued token itself only in the answer of the request that made it. */
type Issued = TokenStatus & { token?: string };

export function useAccessToken(kind: TokenKind) {
  const api = useApi();
  const session = useSessionKey();
  const client = useQueryClient();
  const path = PATHS[kind];
  const key = dataKey(session, 'token-status', kind);
  const status = useQuery({
    queryKey: key,
    queryFn: async () => (await api<TokenStatus>('GET', path, undefined, { silent: true })) ?? { configured: false },
    // Every visit asks again.
    refetchOnMount: 'always',
  });
  const write = useRecordWrites(api);
  const scope = recordScope('tokens', kind);
  const busy = useRecordBusy(scope);

  const issue = useMemo(
    () => (onRefusal?: RefusalPlace) => {
      // Read back, the state tells a first token apart from none; a new one in place of another shows nowhere.
      const hadOne = client.getQueryData<TokenStatus>(key)?.configured === true;
      return write<Issued>({
        scope,
        send: async (call) => {
          const answer = await call<IssuedToken>('POST', path);
          return answer ? { configured: true, token: typeof answer.token === 'string' ? answer.token : undefined } : answer;
        },
        readBack: () => api<TokenStatus>('GET', path, undefined, { silent: true }),
        shows: (now) => !hadOne && now.configured === true,
        apply: (now) => client.setQueryData<TokenStatus>(key, { configured: now.configured === true }),
        onRefusal,
      });
    },
    // The key's parts, not the array rebuilt at each render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [api, client, path, scope, session, write],
  );

  return { status, busy, issue };
}
