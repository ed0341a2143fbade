// What project settings show: the project's members and read-only state, the owning organisation's
// members, the labels, and the rights that follow; each load keeps what it had when it fails.
import { useCallback, useMemo } from 'react';
import { useFocusEffect } from 'expo-router';
import { useQuery } from '@tanstack/react-query';
import { makeApi } from '../../../lib/api';
import { bandeauLectureSeule, estProprietaireDuProjet } from '../../../lib/cotisation';
import { useCotisation } from '../../../session/cotisation';
import { candidatesOf } from '../../../lib/projects/rules';
import { asList, paths, type Label, type OrganisationMember, type Project, type ProjectMember } from '../../../lib/records';
import type { ApiFn } from '../../../lib/types';
import { useAuthStore } from '../../../stores/auth';
import { useProjectStore } from '../../../stores/project';
import { JOIN_RUNNING } from '../parts';

export function useProjectSettings() {
  const token = useAuthStore((s) => s.token) ?? '';
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const projectId = useProjectStore((s) => s.currentProjectId);
  const projectName = useProjectStore((s) => s.currentProjectName);
  const ownerType = useProjectStore((s) => s.currentProjectOwnerType);
  const ownerId = useProjectStore((s) => s.currentProjectOwnerId);
  const { peutUtiliser } = useCotisation();
  const api: ApiFn = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);
  const orgProject = ownerType === 'organisation' && !!ownerId;

  const detail = useQuery({
    queryKey: ['project', serverUrl, projectId],
    enabled: false,
    queryFn: async () => {
      const p = await api<Project>('GET', paths.project(projectId!));
      return { members: asList<ProjectMember>(p?.members), readOnly: p?.read_only === true };
    },
  });
  // The organisation screen keeps the same detail under this key: both keep the answer as it came.
  const orgDetail = useQuery({
    queryKey: ['organisation', serverUrl, ownerId],
    enabled: false,
    queryFn: async () => await api<{ members?: unknown }>('GET', paths.organisation(ownerId!)),
  });
  const labelsQuery = useQuery({
    queryKey: ['labels', serverUrl, projectId],
    enabled: false,
    queryFn: async () => asList<Label>(await api('GET', paths.projectLabels(projectId!))),
  });
  const reloadMembers = detail.refetch;
  const reloadOrg = orgDetail.refetch;
  const reloadLabels = labelsQuery.refetch;

  useFocusEffect(
    useCallback(() => {
      if (!projectId) return;
      void reloadMembers(JOIN_RUNNING);
      if (orgProject) void reloadOrg(JOIN_RUNNING);
      void reloadLabels(JOIN_RUNNING);
    }, [projectId, orgProject, reloadMembers, reloadOrg, reloadLabels]),
  );

  const members = useMemo(() => detail.data?.members ?? [], [detail.data]);
  const readOnly = detail.data?.readOnly ?? false;
  const orgMembers = useMemo(() => (orgProject ? asList<OrganisationMember>(orgDetail.data?.members) : []), [orgProject, orgDetail.data]);
  const candidates = useMemo(() => candidatesOf(orgMembers, members), [orgMembers, members]);
  const owner = estProprietaireDuProjet(members, userId);

  return {
    api,
    token,
    serverUrl,
    userId,
    projectId,
    projectName,
    orgProject,
    peutUtiliser,
    members,
    membersLoading: detail.isFetching,
    readOnly,
    candidates,
    labels: labelsQuery.data ?? [],
    canInvite: peutUtiliser && !readOnly,
    banner: bandeauLectureSeule({ read_only: readOnly }, owner),
    reloadMembers: () => void reloadMembers(),
    reloadLabels: () => void reloadLabels(),
  };
}

export type ProjectSettings = ReturnType<typeof useProjectSettings>;
