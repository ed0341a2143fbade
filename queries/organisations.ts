// Organisations: the list (the project list groups by it too), one organisation's detail (project settings
// read its members under the same key), its creation, its deletion and its invitations.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { asList, paths, type Organisation } from '../lib/records';
import type { ApiFn } from '../lib/types';
import { useOrgStore } from '../stores/org';
import { followRemoval } from './projects';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useResourceWrites, type WriteOutcome, type RefusalPlace } from './write';
import { useCreateWrites, type CreateRoad } from './creates';

export const organisationsKey = (session: SessionKey) => dataKey(session, 'organisations');
export const organisationKey = (session: SessionKey, id: string) => dataKey(session, 'organisation', id);

/** The user's organisations, loaded when a screen asks; the last list read stays in the organisation store. */
export function useOrganisationsQuery() {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: organisationsKey(session),
    enabled: false,
    queryFn: async () => {
      const list = asList<Organisation>(await api('GET', paths.organisations()));
      useOrgStore.getState().setOrgs(list);
      return list;
    },
  });
}

/** One organisation with its members, as the server sends it. */
export function useOrganisationQuery(id: string | null) {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: organisationKey(session, id ?? ''),
    enabled: false,
    queryFn: async () => await api<Organisation>('GET', paths.organisation(id!)),
  });
}

/** The organisation list for a read-back, silent: null when it cannot be read. */
export async function readOrganisations(api: ApiFn): Promise<Organisation[] | null> {
  const list = await api('GET', paths.organisations(), undefined, { silent: true });
  return list === null ? null : asList<Organisation>(list);
}

/** One organisation for a read-back, silent: null when it cannot be read. */
export async function readOrganisation(api: ApiFn, id: string): Promise<Organisation | null> {
  return await api<Organisation>('GET', paths.organisation(id), undefined, { silent: true });
}

export function useOrganisationWrites() {
  const { api, session, client, write } = useResourceWrites();
  const creates = useCreateWrites();
  return useMemo(
    () => ({
      /** A new organisation: pressing Create again after a lost answer first looks for the one it may have made. */
      create: (body: Record<string, string>, road: Pick<CreateRoad<Organisation>, 'id' | 'matches' | 'known' | 'show' | 'holds' | 'clear' | 'onRefusal' | 'keepsSaid'>) =>
        creates.press<Organisation>({
          ...road,
          target: 'organisations',
          fields: body,
          send: () => api<Organisation>('POST', paths.organisations(), body),
          list: () => readOrganisations(api),
        }),
      /** Deletes an organisation; its projects go with it, and the board follows. */
      remove: async (id: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Organisation[]>> => {
        const outcome = await write<Organisation[]>({
          scope: recordScope('organisation', id),
          onRefusal,
          deletes: true,
          send: async (call) => {
            await call('DELETE', paths.organisation(id));
            return undefined;
          },
          readBack: () => readOrganisations(api),
          shows: (list) => !list.some((o) => o.id === id),
          apply: (list) => {
            client.setQueryData(organisationsKey(session), list);
            useOrgStore.getState().setOrgs(list);
            if (!list.some((o) => o.id === id)) void followRemoval(api);
          },
          lateReads: true,
        });
        if (outcome.outcome === 'done') await followRemoval(api);
        return outcome;
      },
      /**
       * Invites an address. An invitation shows nowhere the inviter can read: one whose answer never came
       * stays unknown, and the field keeps the address.
       */
      invite: (id: string, email: string, editor: { holds: () => boolean; close: () => void; onRefusal?: RefusalPlace }) =>
        write<unknown>({
          scope: recordScope('member', id, email),
          send: async (call) => {
            await call('POST', paths.organisationInvitations(id), { email, memberRole: 'member' });
            return undefined;
          },
          ...editor,
        }),
    }),
    [api, session, client, write, creates],
  );
}
