// The member writes of project settings: the add sheet (an organisation member or an e-mail address,
// and a role), the role change and the removal; one press sends one write.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { createBusyGuard } from '../../../lib/busy';
import { chooseAsync, confirmAsync, notify } from '../../../lib/dialogs';
import { MEMBER_ROLE_CHOICES } from '../../../lib/projects/rules';
import type { ProjectMember } from '../../../lib/records';
import { useProjectMemberWrites } from '../../../queries/members';
import { writeErrorText } from '../projectWrites';
import type { ProjectSettings } from './useProjectSettings';
import { isSaid } from '../../../lib/notices';

export function useMemberWrites(s: ProjectSettings) {
  const { t } = useTranslation(undefined, { i18n });
  const { projectId, reloadMembers } = s;
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<string>('editor');
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState('');
  const addingRef = useRef(false);
  const guard = useRef(createBusyGuard()).current;
  const roads = useProjectMemberWrites(projectId);
  const formRef = useRef({ open, chosen, email, role });
  formRef.current = { open, chosen, email, role };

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
        memberId = await roads.findUser(email);
        if (!memberId) throw new Error(t('common.error'));
      }
      const who = memberId;
      const sentRole = role;
      await roads.add(who, sentRole, {
        known: () => s.members.map((m) => m.id),
        show: () => reloadMembers(),
        holds: () => formRef.current.open && formRef.current.chosen === chosen && formRef.current.email === email && formRef.current.role === sentRole,
        clear: () => {
          setOpen(false);
          setChosen(null);
          setEmail('');
        },
        onRefusal: setError,
        keepsSaid: true,
      });
    } catch (err) {
      // The address names no user (a failure of the call function's has been shown).
      if (!isSaid(err)) setError(writeErrorText(err, t));
    } finally {
      addingRef.current = false;
      setAdding(false);
    }
  };

  /** A member write; the members are reloaded after it, to what the server holds. */
  const refused = (_: string, err: unknown) => notify(t('common.error'), (err as Error)?.message ?? '');
  const memberWrite = async (send: () => Promise<unknown>) => {
    await send();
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
      await memberWrite(() => roads.changeRole(m.id, next, refused));
    });

  const remove = (m: ProjectMember) =>
    guard.run('member:' + m.id, async () => {
      const yes = await confirmAsync(t('projectSettings.removeTitle'), t('projectSettings.removeConfirm', { name: m.name }), {
        confirmLabel: t('projectSettings.removeTitle'),
      });
      if (!yes) return;
      await memberWrite(() => roads.remove(m.id, refused));
    });

  return {
    sheet: { open, chosen, email, role, adding, error, setChosen, setEmail, setRole, close: () => setOpen(false), add },
    openAdd,
    changeRole,
    remove,
  };
}

export type MemberWrites = ReturnType<typeof useMemberWrites>;
