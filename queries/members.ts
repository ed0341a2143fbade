// Members of a project and of an organisation: they live in the group's detail, so a write's read-back is
// the detail read again, and what it finds replaces the detail shown.
import { useMemo } from 'react';
import { asList, paths, type Organisation, type OrganisationMember, type Project, type ProjectMember } from '../lib/records';
import type { ApiFn } from '../lib/types';
import { organisationKey, readOrganisation } from './organisations';
import { projectKey, readProject } from './projects';
import { findUserId } from './users';
import { recordScope, useResourceWrites, type RefusalPlace, type WriteOutcome } from './write';
import { useCreateWrites, type CreateRoad } from './creates';

/** The project's members for a read-back, silent: null when they cannot be read. */
export async function readProjectMembers(api: ApiFn, projectId: string): Promise<ProjectMember[] | null> {
  const p = await readProject(api, projectId);
  return p === null ? null : asList<ProjectMember>(p.members);
}

/** The write's road for `createWrites`: adds a user to a project with a role, answered with the member. */
export function addProjectMemberRoad(api: ApiFn, projectId: string, userId: string, role: string) {
  return {
    send: async (): Promise<ProjectMember | null> => {
      const answer = await api<{ members?: unknown }>('POST', paths.projectMembers(projectId), { userId, role });
      if (answer === null) return null;
      return asList<ProjectMember>(answer?.members).find((m) => m.id === userId) ?? ({ id: userId, role } as ProjectMember);
    },
    list: () => readProjectMembers(api, projectId),
  };
}

export function useProjectMemberWrites(projectId: string | null) {
  const { api, session, client, write } = useResourceWrites();
  const creates = useCreateWrites();
  return useMemo(() => {
    const road = (userId: string, fields: { fields?: string[]; deletes?: true; onRefusal?: RefusalPlace }, send: (call: ApiFn) => Promise<unknown>, shows: (members: ProjectMember[]) => boolean) =>
      write<Project>({
        scope: recordScope('member', projectId ?? '', userId),
        ...fields,
        send: async (call) => {
          await send(call);
          return undefined;
        },
        readBack: () => readProject(api, projectId!),
        shows: (p) => shows(asList<ProjectMember>(p.members)),
        apply: (p) => client.setQueryData(projectKey(session, projectId!), p),
        lateReads: true,
      });
    return {
      findUser: (email: string) => findUserId(api, email),
      /** Adds a user with a role: a create, whose lost answer is looked for among the members. */
      add: (userId: string, role: string, rest: Pick<CreateRoad<ProjectMember>, 'known' | 'show' | 'holds' | 'clear' | 'onRefusal' | 'keepsSaid'>) =>
        creates.press<ProjectMember>({
          target: 'members:' + projectId,
          // The role is part of what is sent: the same person with another role is another write.
          fields: { id: userId, role },
          ...addProjectMemberRoad(api, projectId!, userId, role),
          id: (m) => m.id,
          ...rest,
        }),
      changeRole: (userId: string, role: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Project>> =>
        road(
          userId,
          { fields: ['role'], onRefusal },
          (call) => call('PATCH', paths.projectMember(projectId!, userId), { role }),
          (list) => list.some((m) => m.id === userId && m.role === role),
        ),
      remove: (userId: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Project>> =>
        road(
          userId,
          { deletes: true, onRefusal },
          (call) => call('DELETE', paths.projectMember(projectId!, userId)),
          (list) => !list.some((m) => m.id === userId),
        ),
    };
  }, [api, session, client, write, creates, projectId]);
}

export function useOrganisationMemberWrites(orgId: string) {
  const { api, session, client, write } = useResourceWrites();
  return useMemo(() => {
    const road = (userId: string, fields: { fields?: string[]; deletes?: true; onRefusal?: RefusalPlace }, send: (call: ApiFn) => Promise<unknown>, shows: (members: OrganisationMember[]) => boolean) =>
      write<Organisation>({
        scope: recordScope('member', orgId, userId),
        ...fields,
        send: async (call) => {
          await send(call);
          return undefined;
        },
        readBack: () => readOrganisation(api, orgId),
        shows: (o) => shows(asList<OrganisationMember>(o.members)),
        apply: (o) => client.setQueryData(organisationKey(session, orgId), o),
        lateReads: true,
      });
    return {
      changeRole: (userId: string, role: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Organisation>> =>
        road(
          userId,
          { fields: ['role'], onRefusal },
          (call) => call('PATCH', paths.organisationMember(orgId, userId), { memberRole: role }),
          (list) => list.some((m) => m.id === userId && m.role === role),
        ),
      remove: (userId: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Organisation>> =>
        road(
          userId,
          { deletes: true, onRefusal },
          (call) => call('DELETE', paths.organisationMember(orgId, userId)),
          (list) => !list.some((m) => m.id === userId),
        ),
    };
  }, [api, session, client, write, orgId]);
}
