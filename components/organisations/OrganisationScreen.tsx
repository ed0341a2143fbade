// One organisation: its members and roles, invitations by e-mail address, its AI configuration,
// and, for an owner, its deletion.
import { useCallback, useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFocusEffect, useLocalSearchParams, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { makeApi } from '../../lib/api';
import { useCotisation } from '../../session/cotisation';
import { chooseAsync, confirmAsync, notify } from '../../lib/dialogs';
import { ORG_ROLE_COLORS, invitationAddress, orgMemberActions, orgRights, orgRoleOptions, roleColor } from '../../lib/projects/rules';
import { asList, paths } from '../../lib/records';
import { useColors } from '../../session/theme';
import type { Organisation, OrganisationMember } from '../../lib/types';
import { useAuthStore } from '../../stores/auth';
import MentionReservee from '../MentionReservee';
import { Divider, JOIN_RUNNING, PersonRow, SectionLabel } from '../projects/parts';
import { followRemoval, writeErrorText } from '../projects/projectWrites';
import { createBusyGuard } from '../../lib/busy';
import { readBack, sendOrReadBack } from '../../lib/settingsWrites';
import { showToast } from '../../stores/toast';
import AiConfigSection from '../ai/AiConfigSection';

export default function OrganisationScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const { id: rawId } = useLocalSearchParams<{ id: string }>();
  const id = typeof rawId === 'string' ? rawId : '';
  const token = useAuthStore((s) => s.token) ?? '';
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const me = useAuthStore((s) => s.user);
  const { peutUtiliser } = useCotisation();
  const api = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);

  const query = useQuery({
    queryKey: ['organisation', serverUrl, id],
    enabled: false,
    queryFn: async () => await api<Organisation>('GET', paths.organisation(id)),
  });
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
  const [inviting, setInviting] = useState(false);
  const invitingRef = useRef(false);
  const guard = useRef(createBusyGuard()).current;

  // The organisation as the server holds it now, for the read-back of a write whose answer never came.
  const readOrg = useCallback(async () => await api<Organisation>('GET', paths.organisation(id), undefined, { silent: true }), [api, id]);
  const membersOf = (o: Organisation) => asList<OrganisationMember>(o.members);

  const sendInvite = async () => {
    const address = invitationAddress(invite);
    // A second Enter while the first invitation is on its way sends nothing.
    if (!address || invitingRef.current) return;
    invitingRef.current = true;
    setInviting(true);
    try {
      // An invitation shows nowhere the inviter can read: one whose answer never came stays unknown.
      const outcome = await sendOrReadBack({
        send: () => api('POST', paths.organisationInvitations(id), { email: address, memberRole: 'member' }),
        check: async () => null,
        say: showToast,
      });
      if (outcome === 'notShown') return;
      setInvite('');
      notify(t('orgs.inviteSent', 'Invitation envoyée'), address);
      void refetch();
    } catch (err) {
      notify(t('admin.error'), writeErrorText(err, t));
    } finally {
      invitingRef.current = false;
      setInviting(false);
    }
  };

  /** A member write: read back from the organisation's members when its answer never came, then reload. */
  const memberWrite = async (send: () => Promise<unknown>, shows: (members: OrganisationMember[]) => boolean) => {
    try {
      await sendOrReadBack({
        send,
        check: readBack(readOrg, (o) => shows(membersOf(o))),
        onLateApplied: () => void refetch(),
        say: showToast,
      });
    } catch (err) {
      notify(t('admin.error'), (err as Error)?.message ?? '');
      return;
    }
    void refetch();
  };

  const changeRole = (m: OrganisationMember) =>
    guard.run('member:' + m.id, async () => {
      const options = orgRoleOptions(m.role);
      const pick = await chooseAsync(t('projectSettings.changeRoleTitle'), m.name, options.map((label) => ({ label })));
      if (pick === null) return;
      const role = options[pick];
      await memberWrite(
        () => api('PATCH', paths.organisationMember(id, m.id), { memberRole: role }),
        (list) => list.some((x) => x.id === m.id && x.role === role),
      );
    });

  const remove = (m: OrganisationMember) =>
    guard.run('member:' + m.id, async () => {
      const yes = await confirmAsync(t('common.confirm'), `Retirer ${m.name} de l'organisation ?`, { confirmLabel: t('projectSettings.removeTitle') });
      if (!yes) return;
      await memberWrite(
        () => api('DELETE', paths.organisationMember(id, m.id)),
        (list) => !list.some((x) => x.id === m.id),
      );
    });

  const deleteOrg = () =>
    guard.run('delete', async () => {
      if (!org) return;
      const yes = await confirmAsync("Supprimer l'organisation", `Supprimer définitivement "${org.name}" ? Cette action est irréversible.`, {
        confirmLabel: 'Supprimer',
      });
      if (!yes) return;
      const gone = readBack(
        async () => {
          const list = await api('GET', paths.organisations(), undefined, { silent: true });
          return list === null ? null : asList<Organisation>(list);
        },
        (list) => !list.some((o) => o.id === id),
      );
      try {
        const outcome = await sendOrReadBack({
          send: () => api('DELETE', paths.organisation(id)),
          check: gone,
          onLateApplied: () => void followRemoval(api, serverUrl, token),
          say: showToast,
        });
        if (outcome === 'notShown') return;
      } catch (err) {
        notify(t('admin.error'), (err as Error)?.message ?? '');
        return;
      }
      // Its projects went with it: the board must not go on loading one of them.
      await followRemoval(api, serverUrl, token);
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
