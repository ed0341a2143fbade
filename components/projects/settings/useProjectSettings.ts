// What project settings show: the project's members and read-only state, the owning organisation's
// members, the labels, and the rights that follow; each load keeps what it had when it fails.
import { useCallback, useMemo } from 'react';
import { useFocusEffect } from 'expo-router';
import { bandeauLectureSeule, estProprietaireDuProjet } from '../../../lib/cotisation';
import { useCotisation } from '../../../session/cotisation';
import { candidatesOf } from '../../../lib/projects/rules';
import { asList, type OrganisationMember, type ProjectMember } from '../../../lib/records';
import { useLabelsQuery } from '../../../queries/labels';
import { useOrganisationQuery } from '../../../queries/organisations';
import { useProjectQuery } from '../../../queries/projects';
import { useApi, useSessionKey } from '../../../queries/session';
import { usePictureAccess } from '../../../queries/users';
import { useProjectStore } from '../../../stores/project';
import { JOIN_RUNNING } from '../parts';

export function useProjectSettings() {
  const { serverUrl, token } = usePictureAccess();
  const [, userId] = useSessionKey();
  const projectId = useProjectStore((s) => s.currentProjectId);
  const projectName = useProjectStore((s) => s.currentProjectName);
  const ownerType = useProjectStore((s) => s.currentProjectOwnerType);
  const ownerId = useProjectStore((s) => s.currentProjectOwnerId);
  const { peutUtiliser } = useCotisation();
  const api = useApi();
  const orgProject = ownerType === 'organisation' && !!ownerId;

  const detail = useProjectQuery(projectId);
  // The organisation screen keeps the same detail under this key.
  const orgDetail = useOrganisationQuery(orgProject ? ownerId : null);
  const labelsQuery = useLabelsQuery(projectId);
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

  const members = useMemo(() => asList<ProjectMember>(detail.data?.members), [detail.data]);
  const readOnly = detail.data?.read_only === true;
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
