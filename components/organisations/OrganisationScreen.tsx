// One organisation: its members and roles, invitations by e-mail address, its AI configuration,
// and, for an owner, its deletion.
import { useCallback, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFocusEffect, useLocalSearchParams, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useCotisation } from '../../session/cotisation';
import { chooseAsync, confirmAsync, notify } from '../../lib/dialogs';
import { ORG_ROLE_COLORS, invitationAddress, orgMemberActions, orgRights, orgRoleOptions, roleColor } from '../../lib/projects/rules';
import { asList, paths, type OrganisationMember } from '../../lib/records';
import { useColors } from '../../session/theme';
import { useAuthStore } from '../../stores/auth';
import { useOrganisationMemberWrites } from '../../queries/members';
import { useOrganisationQuery, useOrganisationWrites } from '../../queries/organisations';
import { useApi } from '../../queries/session';
import MentionReservee from '../MentionReservee';
import { Divider, JOIN_RUNNING, PersonRow, SectionLabel } from '../projects/parts';
import { createBusyGuard } from '../../lib/busy';
import AiConfigSection from '../ai/AiConfigSection';
import { isMade } from '../../queries/write';

export default function OrganisationScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const { id: rawId } = useLocalSearchParams<{ id: string }>();
  const id = typeof rawId === 'string' ? rawId : '';
  const me = useAuthStore((s) => s.user);
  const { peutUtiliser } = useCotisation();
  // For the AI section, which reads and writes through the call function it is given.
  const api = useApi();
  const query = useOrganisationQuery(id || null);
  const orgWrites = useOrganisationWrites();
  const memberWrites = useOrganisationMemberWrites(id);
  const { refetch } = query;
  useFocusEffect(
    useCallback(() => {
      if (id) void refetch(JOIN_RUNNING);
    }, [id, refetch]),
  );
  const org = query.data ?? null;
  const loading = query.isFetching || (query.status === 'pending' && !!id);
  const members = asList<OrganisationMember>(org?.members);
  const rights = orgRights(org?.my_role, me?.role);

  const [invite, setInvite] = useState('');
  const inviteRef = useRef(invite);
  inviteRef.current = invite;
  const [inviting, setInviting] = useState(false);
  const invitingRef = useRef(false);
  const guard = useRef(createBusyGuard()).current;

  const sendInvite = async () => {
    const address = invitationAddress(invite);
    // A second Enter while the first invitation is on its way sends nothing.
    if (!address || invitingRef.current) return;
    invitingRef.current = true;
    setInviting(true);
    const typed = invite;
    try {
      const outcome = await orgWrites.invite(id, address, {
        holds: () => inviteRef.current === typed,
        close: () => setInvite(''),
        onRefusal: (text) => notify(t('admin.error'), text),
      });
      if (!isMade(outcome)) return;
      notify(t('orgs.inviteSent', 'Invitation envoyée'), address);
      void refetch();
    } finally {
      invitingRef.current = false;
      setInviting(false);
    }
  };

  const refused = (_: string, err: unknown) => notify(t('admin.error'), (err as Error)?.message ?? '');
  /** A member write; the organisation is reloaded after it, to what the server holds. */
  const memberWrite = async (send: () => Promise<unknown>) => {
    await send();
    void refetch();
  };

  const changeRole = (m: OrganisationMember) =>
    guard.run('member:' + m.id, async () => {
      const options = orgRoleOptions(m.role);
      const pick = await chooseAsync(t('projectSettings.changeRoleTitle'), m.name, options.map((label) => ({ label })));
      if (pick === null) return;
      await memberWrite(() => memberWrites.changeRole(m.id, options[pick], refused));
    });

  const remove = (m: OrganisationMember) =>
    guard.run('member:' + m.id, async () => {
      const yes = await confirmAsync(t('common.confirm'), `Retirer ${m.name} de l'organisation ?`, { confirmLabel: t('projectSettings.removeTitle') });
      if (!yes) return;
      await memberWrite(() => memberWrites.remove(m.id, refused));
    });

  const deleteOrg = () =>
    guard.run('delete', async () => {
      if (!org) return;
      const yes = await confirmAsync("Supprimer l'organisation", `Supprimer définitivement "${org.name}" ? Cette action est irréversible.`, {
        confirmLabel: 'Supprimer',
      });
      if (!yes) return;
      // Its projects went with it: the board must not go on loading one of them.
      const outcome = await orgWrites.remove(id, refused);
      if (!isMade(outcome)) return;
      router.back();
    });

  const title = loading ? '…' : org ? org.name : '—';
  const canSend = !!invite.trim() && !inviting;

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="organisation-screen">
      <View style={[styles.header, { paddingTop: insets.top + 12, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} accessibilityRole="button" accessibilityLabel={t('a11y.back')} style={styles.back}>
          <Text style={{ fontSize: 28, fontWeight: '300', color: c.textSecondary }}>‹</Text>
        </Pressable>
        <View style={{ flex: 1, minWidth: 0 }}>
          <Text style={{ fontSize: 16, fontWeight: '700', color: c.text }} numberOfLines={1} accessibilityRole="header" testID="organisation-title">
            {title}
          </Text>
          {org?.description ? (
            <Text style={{ fontSize: 12, color: c.textMuted }} numberOfLines={1}>
              {org.description}
            </Text>
          ) : null}
        </View>
      </View>
      <ScrollView contentContainerStyle={{ padding: 24, paddingBottom: insets.bottom + 32 }} keyboardShouldPersistTaps="handled">
        {loading ? (
          <ActivityIndicator color={c.brand} style={{ marginTop: 40 }} />
        ) : !org ? (
          <Text style={{ textAlign: 'center', color: c.textDim, marginTop: 40 }}>{t('orgs.noOrgs')}</Text>
        ) : (
          <>
            <SectionLabel>{t('orgs.members') + (members.length > 0 ? ` (${members.length})` : '')}</SectionLabel>
            {members.map((m) => {
              const own = m.id === me?.id;
              const actions = orgMemberActions(rights, m.id, me?.id);
              return (
                <PersonRow
                  key={m.id}
                  person={m}
                  me={own ? t('admin.me') : undefined}
                  badge={{
                    role: m.role,
                    color: roleColor(ORG_ROLE_COLORS, m.role),
                    label: t('a11y.roleIs', { role: m.role }),
                    onPress: actions.changeRole ? () => void changeRole(m) : undefined,
                    testID: `org-member-role-${m.id}`,
                  }}
                  testID={`org-member-${m.id}`}
                >
                  {actions.remove ? (
                    <Pressable
                      onPress={() => void remove(m)}
                      accessibilityRole="button"
                      accessibilityLabel={t('a11y.removeName', { name: m.name })}
                      style={[styles.remove, { backgroundColor: c.dangerBg }]}
                      testID={`org-member-remove-${m.id}`}
                    >
                      <Text style={{ fontSize: 12, fontWeight: '700', color: c.brandText }}>✕</Text>
                    </Pressable>
                  ) : null}
                </PersonRow>
              );
            })}
            {rights.manage ? (
              <View style={{ marginTop: 12 }}>
                {!peutUtiliser ? (
                  <MentionReservee pourquoi="partage" />
                ) : (
                  <View style={styles.inviteRow}>
                    <TextInput
                      value={invite}
                      onChangeText={setInvite}
                      placeholder={t('orgs.addByEmail')}
                      placeholderTextColor={c.placeholder}
                      autoCapitalize="none"
                      keyboardType="email-address"
                      returnKeyType="send"
                      onSubmitEditing={() => void sendInvite()}
                      editable={!inviting}
                      accessibilityLabel={t('a11y.emailToInvite')}
                      style={[styles.inviteField, { color: c.text, borderColor: c.border, backgroundColor: c.surface }]}
                      testID="invite-email"
                    />
                    <Pressable
                      onPress={() => void sendInvite()}
                      disabled={!canSend}
                      accessibilityRole="button"
                      accessibilityState={{ disabled: !canSend }}
                      style={[styles.inviteButton, { backgroundColor: c.brand, opacity: canSend ? 1 : 0.4 }]}
                      testID="invite-send"
                    >
                      {inviting ? <ActivityIndicator size="small" color={c.white} /> : <Text style={{ fontSize: 22, fontWeight: '300', color: c.white }}>+</Text>}
                    </Pressable>
                  </View>
                )}
              </View>
            ) : null}
            <Divider />
            <AiConfigSection api={api} owner={{ kind: 'organisation', id }} titleKey="titleOrg" subtitleKey="subtitleOrg" />
            {rights.delete ? (
              <>
                <Divider />
                <Pressable onPress={() => void deleteOrg()} accessibilityRole="button" style={[styles.delete, { borderColor: c.brand + '44' }]} testID="delete-organisation">
                  <Text style={{ fontSize: 14, fontWeight: '700', color: c.brandText }}>Supprimer l'organisation</Text>
                </Pressable>
              </>
            ) : null}
          </>
        )}
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 16, paddingBottom: 16, borderBottomWidth: 1 },
  back: { width: 36, height: 36, alignItems: 'center', justifyContent: 'center' },
  remove: { width: 28, height: 28, borderRadius: 14, alignItems: 'center', justifyContent: 'center' },
  inviteRow: { flexDirection: 'row', alignItems: 'center' },
  inviteField: { flex: 1, fontSize: 14, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10 },
  inviteButton: { width: 44, height: 44, borderRadius: 10, marginLeft: 8, alignItems: 'center', justifyContent: 'center' },
  delete: { borderWidth: 1.5, borderRadius: 10, paddingVertical: 14, alignItems: 'center' },
});
