// The members of the project with their roles, and the organisation's members who have no access.
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { GREY, PROJECT_ROLE_COLORS, projectMemberActions, roleColor } from '../../../lib/projects/rules';
import { useColors } from '../../../session/theme';
import MentionReservee from '../../MentionReservee';
import { PersonRow, SectionLabel } from '../parts';
import { styles } from './styles';
import type { MemberWrites } from './useMemberWrites';
import type { ProjectSettings } from './useProjectSettings';

export function MembersSection({ s, writes }: { s: ProjectSettings; writes: MemberWrites }) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const { userId } = s;
  return (
    <>
      <View style={styles.headRow}>
        <SectionLabel>{t('projectSettings.members').toUpperCase()}</SectionLabel>
        <Pressable onPress={writes.openAdd} disabled={!s.canInvite} accessibilityRole="button" accessibilityState={{ disabled: !s.canInvite }} testID="invite">
          <Text style={{ fontSize: 13, fontWeight: '700', color: s.canInvite ? c.brandText : c.textDim }}>{t('projectSettings.invite')}</Text>
        </Pressable>
      </View>
      {!s.peutUtiliser ? (
        <View style={{ marginTop: 12 }}>
          <MentionReservee pourquoi="partage" />
        </View>
      ) : null}
      <View style={{ marginTop: 12 }}>
        {s.membersLoading ? (
          <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingMembers')} />
        ) : (
          s.members.map((m) => {
            const actions = projectMemberActions(m, userId);
            return (
              <PersonRow
                key={m.id}
                person={m}
                me={m.id === userId ? t('projectSettings.me') : undefined}
                badge={{
                  role: m.role,
                  color: roleColor(PROJECT_ROLE_COLORS, m.role),
                  label: t('a11y.roleTapToChange', { role: m.role }),
                  onPress: actions.changeRole ? () => void writes.changeRole(m) : undefined,
                  testID: `member-role-${m.id}`,
                }}
                testID={`member-${m.id}`}
              >
                {actions.remove ? (
                  <Pressable
                    onPress={() => void writes.remove(m)}
                    accessibilityRole="button"
                    accessibilityLabel={t('a11y.removeName', { name: m.name })}
                    style={[styles.square, { backgroundColor: c.surfaceAlt }]}
                    testID={`member-remove-${m.id}`}
                  >
                    <Feather name="x" size={13} color={c.textMuted} />
                  </Pressable>
                ) : null}
              </PersonRow>
            );
          })
        )}
      </View>
      {s.orgProject && s.candidates.length > 0 ? (
        <View style={{ marginTop: 16 }} testID="org-candidates">
          <SectionLabel>{t('projectSettings.orgMembersNoAccess').toUpperCase()}</SectionLabel>
          {s.candidates.map((m) => (
            <PersonRow
              key={m.id}
              person={m}
              me={m.id === userId ? t('projectSettings.me') : undefined}
              badge={{ role: 'org', text: t('projectSettings.viewOnlyOrg'), color: GREY }}
              testID={`member-${m.id}`}
            />
          ))}
        </View>
      ) : null}
    </>
  );
}
