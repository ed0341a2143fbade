// The member writes of project settings: the add sheet (an organisation member or an e-mail address,
// and a role), the role change and the removal. A write whose answer never came is read back from the
// project's members; one press sends one write.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { createBusyGuard } from '../../../lib/busy';
import { chooseAsync, confirmAsync, notify } from '../../../lib/dialogs';
import { MEMBER_ROLE_CHOICES } from '../../../lib/projects/rules';
import { asList, paths, type ProjectMember } from '../../../lib/records';
import { readBack, sendOrReadBack } from '../../../lib/settingsWrites';
import { useCreateWrites } from '../../../lib/useCreateWrites';
import { showToast } from '../../../stores/toast';
import { readProject, writeErrorText } from '../projectWrites';
import type { ProjectSettings } from './useProjectSettings';

export function useMemberWrites(s: ProjectSettings) {
  const { t } = useTranslation(undefined, { i18n });
  const { api, projectId, reloadMembers } = s;
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<string>('editor');
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState('');
  const addingRef = useRef(false);
  const guard = useRef(createBusyGuard()).current;
  const writes = useCreateWrites();
  const formRef = useRef({ open, chosen, email, role });
  formRef.current = { open, chosen, email, role };

  const readMembers = async () => {
    const p = await readProject(api, projectId!);
    return p === null ? null : asList<ProjectMember>(p.members);
  };

  const openAdd = () => {
    setError('');
    setChosen(null);
    setEmail('');
    setOpen(true);
  };

  const add = async () => {
    if (addingRef.current) return;
    addingRef.current = true;
    setError('');
    setAdding(true);
    try {
      let memberId = chosen;
      if (!memberId) {
        if (!email.trim()) {
          setError(t('projectSettings.enterEmail'));
          return;
        }
        const found = await api<{ id?: string }>('GET', paths.userSearch(email));
        memberId = found?.id ?? null;
        if (!memberId) throw new Error(t('common.error'));
      }
      const who = memberId;
      const sentRole = role;
      await writes.press<ProjectMember>({
        target: 'members:' + projectId,
        // The role is part of what is sent: the same person with another role is another write.
        fields: { id: who, role: sentRole },
        send: async () => {
          const answer = await api<{ members?: unknown }>('POST', paths.projectMembers(projectId!), { userId: who, role: sentRole });
          if (answer === null) return null;
          return asList<ProjectMember>(answer?.members).find((m) => m.id === who) ?? ({ id: who, role: sentRole } as ProjectMember);
        },
        list: readMembers,
        id: (m) => m.id,
        known: () => s.members.map((m) => m.id),
        show: () => reloadMembers(),
        holds: () => formRef.current.open && formRef.current.chosen === chosen && formRef.current.email === email && formRef.current.role === sentRole,
        clear: () => {
          setOpen(false);
          setChosen(null);
          setEmail('');
        },
      });
    } catch (err) {
      setError(writeErrorText(err, t));
    } finally {
      addingRef.current = false;
      setAdding(false);
    }
  };

  /** Sends a member write; reloads the members when it is on the server, or reported when it is not. */
  const memberWrite = async (send: () => Promise<unknown>, shows: (list: ProjectMember[]) => boolean) => {
    try {
      await sendOrReadBack({ send, check: readBack(readMembers, shows), onLateApplied: reloadMembers, say: showToast });
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
      return;
    }
    reloadMembers();
  };

  const changeRole = (m: ProjectMember) =>
    guard.run('member:' + m.id, async () => {
      const pick = await chooseAsync(t('projectSettings.role'), t('projectSettings.changeRoleTitle') + ' :', MEMBER_ROLE_CHOICES.map((r) => ({ label: r })));
      if (pick === null) return;
      const next = MEMBER_ROLE_CHOICES[pick];
      const yes = await confirmAsync(t('projectSettings.changeRoleTitle'), t('projectSettings.changeRoleTo', { role: next }), {
        confirmLabel: t('common.confirm'),
        destructive: false,
      });
      if (!yes) return;
      await memberWrite(
        () => api('PATCH', paths.projectMember(projectId!, m.id), { role: next }),
        (list) => list.some((x) => x.id === m.id && x.role === next),
      );
    });

  const remove = (m: ProjectMember) =>
    guard.run('member:' + m.id, async () => {
      const yes = await confirmAsync(t('projectSettings.removeTitle'), t('projectSettings.removeConfirm', { name: m.name }), {
        confirmLabel: t('projectSettings.removeTitle'),
      });
      if (!yes) return;
      await memberWrite(
        () => api('DELETE', paths.projectMember(projectId!, m.id)),
        (list) => !list.some((x) => x.id === m.id),
      );
    });

  return {
    sheet: { open, chosen, email, role, adding, error, setChosen, setEmail, setRole, close: () => setOpen(false), add },
    openAdd,
    changeRole,
    remove,
  };
}

export type MemberWrites = ReturnType<typeof useMemberWrites>;
