// Settings of the current project: members and roles, the organisation's members without access,
// labels, the AI configuration, the id for the ingest interface, and the way to the archives.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Platform, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { makeApi } from '../../lib/api';
import { copyText } from '../../lib/clipboard';
import { bandeauLectureSeule, estProprietaireDuProjet, useCotisation } from '../../lib/cotisation';
import { chooseAsync, confirmAsync, notify } from '../../lib/dialogs';
import {
  LABEL_EDIT_COLORS,
  MEMBER_ROLE_CHOICES,
  PROJECT_ROLE_COLORS,
  GREY,
  candidatesOf,
  projectMemberActions,
  roleColor,
} from '../../lib/projects/rules';
import { asList, paths, type Label, type OrganisationMember, type Project, type ProjectMember } from '../../lib/records';
import { useColors } from '../../lib/theme';
import { useAuthStore } from '../../stores/auth';
import { useProjectStore } from '../../stores/project';
import Avatar from '../Avatar';
import MentionReservee from '../MentionReservee';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { Divider, JOIN_RUNNING, PersonRow, SectionLabel, Sheet } from './parts';
import { writeErrorText } from './ProjectsScreen';
import AiConfigSection from '../ai/AiConfigSection';

/** How long the copy button shows its check after the last copy (ms). */
export const COPY_MARK_MS = 2000;

const mono = Platform.select({ web: 'ui-monospace, SFMono-Regular, Menlo, monospace', default: 'monospace' });

export default function ProjectSettingsScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const token = useAuthStore((s) => s.token) ?? '';
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const projectId = useProjectStore((s) => s.currentProjectId);
  const projectName = useProjectStore((s) => s.currentProjectName);
  const ownerType = useProjectStore((s) => s.currentProjectOwnerType);
  const ownerId = useProjectStore((s) => s.currentProjectOwnerId);
  const { peutUtiliser } = useCotisation();
  const api = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);
  const orgProject = ownerType === 'organisation' && !!ownerId;

  // Three independent loads, each keeping what it had when it fails.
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

  const members = detail.data?.members ?? [];
  const readOnly = detail.data?.readOnly ?? false;
  const orgMembers = useMemo(() => (orgProject ? asList<OrganisationMember>(orgDetail.data?.members) : []), [orgProject, orgDetail.data]);
  const labels = labelsQuery.data ?? [];
  const candidates = useMemo(() => candidatesOf(orgMembers, members), [orgMembers, members]);
  const canInvite = peutUtiliser && !readOnly;
  const owner = estProprietaireDuProjet(members, userId);
  const banner = bandeauLectureSeule({ read_only: readOnly }, owner);

  // ---- add sheet -----------------------------------------------------------------------------
  const [addOpen, setAddOpen] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  const [email, setEmail] = useState('');
  const [role, setRole] = useState<string>('editor');
  const [adding, setAdding] = useState(false);
  const [addError, setAddError] = useState('');
  const addingRef = useRef(false);

  const openAdd = () => {
    setAddError('');
    setChosen(null);
    setEmail('');
    setAddOpen(true);
  };

  const add = async () => {
    if (addingRef.current) return;
    addingRef.current = true;
    setAddError('');
    setAdding(true);
    try {
      let memberId = chosen;
      if (!memberId) {
        if (!email.trim()) {
          setAddError(t('projectSettings.enterEmail'));
          return;
        }
        const found = await api<{ id?: string }>('GET', paths.userSearch(email));
        memberId = found?.id ?? null;
        if (!memberId) throw new Error(t('common.error'));
      }
      await api('POST', paths.projectMembers(projectId!), { userId: memberId, role });
      setAddOpen(false);
      setChosen(null);
      setEmail('');
      void reloadMembers();
    } catch (err) {
      setAddError(writeErrorText(err, t));
    } finally {
      addingRef.current = false;
      setAdding(false);
    }
  };

  const changeRole = async (m: ProjectMember) => {
    const pick = await chooseAsync(t('projectSettings.role'), t('projectSettings.changeRoleTitle') + ' :', MEMBER_ROLE_CHOICES.map((r) => ({ label: r })));
    if (pick === null) return;
    const next = MEMBER_ROLE_CHOICES[pick];
    const yes = await confirmAsync(t('projectSettings.changeRoleTitle'), t('projectSettings.changeRoleTo', { role: next }), {
      confirmLabel: t('common.confirm'),
      destructive: false,
    });
    if (!yes) return;
    try {
      await api('PATCH', paths.projectMember(projectId!, m.id), { role: next });
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
      return;
    }
    void reloadMembers();
  };

  const removeMember = async (m: ProjectMember) => {
    const yes = await confirmAsync(t('projectSettings.removeTitle'), t('projectSettings.removeConfirm', { name: m.name }), {
      confirmLabel: t('projectSettings.removeTitle'),
    });
    if (!yes) return;
    try {
      await api('DELETE', paths.projectMember(projectId!, m.id));
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
      return;
    }
    void reloadMembers();
  };

  // ---- labels --------------------------------------------------------------------------------
  const [editing, setEditing] = useState<Label | null>(null);
  const [labelName, setLabelName] = useState('');
  const [labelColor, setLabelColor] = useState('');
  const [labelSaving, setLabelSaving] = useState(false);

  const openLabel = (l: Label) => {
    setEditing(l);
    setLabelName(l.name);
    setLabelColor(l.color);
  };

  const saveLabel = async () => {
    if (!editing || labelSaving || !labelName.trim()) return;
    setLabelSaving(true);
    try {
      await api('PATCH', paths.label(editing.id), { name: labelName.trim(), color: labelColor });
      setEditing(null);
      void reloadLabels();
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
    } finally {
      setLabelSaving(false);
    }
  };

  const deleteLabel = async (l: Label) => {
    const yes = await confirmAsync(t('projectSettings.deleteLabelTitle'), t('projectSettings.deleteLabelMsg', { name: l.name }), {
      confirmLabel: t('common.delete'),
    });
    if (!yes) return;
    try {
      await api('DELETE', paths.label(l.id));
    } catch (err) {
      notify(t('common.error'), (err as Error)?.message ?? '');
      return;
    }
    void reloadLabels();
  };

  // ---- project id ----------------------------------------------------------------------------
  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (copyTimer.current) clearTimeout(copyTimer.current);
  }, []);
  const copyId = () => {
    if (!projectId) return;
    void copyText(projectId);
    setCopied(true);
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPY_MARK_MS);
  };

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="project-settings">
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} hitSlop={8} accessibilityRole="button" accessibilityLabel={t('a11y.back')} style={styles.back}>
          <Feather name="arrow-left" size={22} color={c.text} />
        </Pressable>
        <View style={{ flex: 1 }}>
          <Text style={{ fontSize: 22, fontWeight: '800', letterSpacing: -0.5, color: c.text }} accessibilityRole="header">
            {t('projectSettings.title')}
          </Text>
          {projectName ? <Text style={{ fontSize: 12, color: c.textMuted }}>{projectName}</Text> : null}
        </View>
      </View>
      {banner ? <ReadOnlyBanner variante={banner} /> : null}
      <ScrollView contentContainerStyle={{ padding: 24, paddingBottom: insets.bottom + 32 }} keyboardShouldPersistTaps="handled">
        {!projectId ? (
          <Text style={{ fontSize: 14, color: c.textMuted, textAlign: 'center', marginTop: 40 }}>{t('projectSettings.noProject')}</Text>
        ) : (
          <>
            <View style={styles.headRow}>
              <SectionLabel>{t('projectSettings.members').toUpperCase()}</SectionLabel>
              <Pressable onPress={openAdd} disabled={!canInvite} accessibilityRole="button" accessibilityState={{ disabled: !canInvite }} testID="invite">
                <Text style={{ fontSize: 13, fontWeight: '700', color: canInvite ? c.brand : c.textDim }}>{t('projectSettings.invite')}</Text>
              </Pressable>
            </View>
            {!peutUtiliser ? (
              <View style={{ marginTop: 12 }}>
                <MentionReservee pourquoi="partage" />
              </View>
            ) : null}
            <View style={{ marginTop: 12 }}>
              {detail.isFetching ? (
                <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingMembers')} />
              ) : (
                members.map((m) => {
                  const actions = projectMemberActions(m, userId);
                  return (
                    <PersonRow
                      key={m.id}
                      person={m}
                      me={m.id === userId ? t('projectSettings.me') : undefined}
                      badge={{
                        role: m.role,
                        color: roleColor(PROJECT_ROLE_COLORS, m.role),
                        label: `Role: ${m.role}. Tap to change.`,
                        onPress: actions.changeRole ? () => void changeRole(m) : undefined,
                        testID: `member-role-${m.id}`,
                      }}
                      testID={`member-${m.id}`}
                    >
                      {actions.remove ? (
                        <Pressable
                          onPress={() => void removeMember(m)}
                          accessibilityRole="button"
                          accessibilityLabel={`Remove ${m.name}`}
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
            {orgProject && candidates.length > 0 ? (
              <View style={{ marginTop: 16 }} testID="org-candidates">
                <SectionLabel>{t('projectSettings.orgMembersNoAccess').toUpperCase()}</SectionLabel>
                {candidates.map((m) => (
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

            <Divider />
            <SectionLabel>{t('projectSettings.labels')}</SectionLabel>
            <View style={{ marginTop: 8 }}>
              {labels.length === 0 ? (
                <Text style={{ fontSize: 13, color: c.textMuted }}>{t('projectSettings.noLabels')}</Text>
              ) : (
                labels.map((l) => (
                  <View key={l.id} style={styles.labelRow} testID={`label-${l.id}`}>
                    <View style={[styles.labelDot, { backgroundColor: l.color }]} />
                    <Text style={{ flex: 1, fontSize: 14, fontWeight: '600', color: c.text }} numberOfLines={1}>
                      {l.name}
                    </Text>
                    {readOnly ? null : (
                      <>
                        <Pressable onPress={() => openLabel(l)} accessibilityRole="button" accessibilityLabel={`Modifier ${l.name}`} style={[styles.square, { backgroundColor: c.surfaceAlt }]}>
                          <Feather name="edit-2" size={13} color={c.textMuted} />
                        </Pressable>
                        <Pressable onPress={() => void deleteLabel(l)} accessibilityRole="button" accessibilityLabel={`Supprimer ${l.name}`} style={[styles.square, { backgroundColor: c.surfaceAlt }]}>
                          <Feather name="x" size={13} color={c.textMuted} />
                        </Pressable>
                      </>
                    )}
                  </View>
                ))
              )}
            </View>

            <Divider />
            <AiConfigSection api={api} configPath={paths.projectAiConfig(projectId)} titleKey="titleProject" subtitleKey="subtitleProject" />

            <Divider />
            <SectionLabel>{t('projectSettings.projectId')}</SectionLabel>
            <Text style={{ fontSize: 12, color: c.textMuted, marginTop: 6 }}>{t('projectSettings.projectIdDesc')}</Text>
            <View style={[styles.idRow, { backgroundColor: c.surfaceAlt }]}>
              <Text style={{ flex: 1, fontFamily: mono, fontSize: 12, color: c.text }} numberOfLines={1} ellipsizeMode="middle" testID="project-id" selectable>
                {projectId}
              </Text>
              <Pressable onPress={copyId} accessibilityRole="button" accessibilityLabel={t('projectSettings.projectId')} style={styles.copy} testID="copy-project-id">
                <Feather name={copied ? 'check' : 'copy'} size={14} color={copied ? c.success : c.textMuted} testID={copied ? 'copied' : undefined} />
              </Pressable>
            </View>

            <Divider />
            <Pressable
              onPress={() => router.push('/(app)/archives')}
              accessibilityRole="button"
              style={[styles.archives, { backgroundColor: c.surface, borderColor: c.border }]}
              testID="open-archives"
            >
              <Feather name="archive" size={16} color={c.textSecondary} />
              <Text style={{ flex: 1, fontSize: 14, fontWeight: '600', color: c.text }}>{t('projectSettings.archives')}</Text>
              <Feather name="chevron-right" size={18} color={c.textDim} />
            </Pressable>
          </>
        )}
      </ScrollView>

      <Sheet visible={addOpen} onClose={() => setAddOpen(false)} maxHeight="80%" testID="add-sheet">
        <ScrollView keyboardShouldPersistTaps="handled">
          <Text style={[styles.sheetTitle, { color: c.textMuted }]}>{t('projectSettings.addToProject').toUpperCase()}</Text>
          {orgProject ? (
            <>
              <SectionLabel>{t('projectSettings.orgMembers').toUpperCase()}</SectionLabel>
              {candidates.length === 0 ? (
                <Text style={{ fontSize: 13, color: c.textMuted, marginTop: 8 }}>{t('projectSettings.allAlreadyIn')}</Text>
              ) : (
                candidates.map((m) => {
                  const on = chosen === m.id;
                  return (
                    <Pressable
                      key={m.id}
                      onPress={() => setChosen(on ? null : m.id)}
                      accessibilityRole="radio"
                      aria-checked={on}
                      style={[styles.candidate, on ? { backgroundColor: c.dangerBg } : null]}
                      testID={`candidate-${m.id}`}
                    >
                      <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={serverUrl} token={token} size={32} />
                      <View style={styles.texts}>
                        <Text style={{ fontSize: 14, fontWeight: '600', color: c.text }}>{m.name}</Text>
                        <Text style={{ fontSize: 11, color: c.textMuted }}>{m.email}</Text>
                      </View>
                      {on ? <Text style={{ color: c.brand, fontWeight: '700' }}>✓</Text> : null}
                    </Pressable>
                  );
                })
              )}
            </>
          ) : (
            <>
              <SectionLabel>{t('projectSettings.emailLabel').toUpperCase()}</SectionLabel>
              <TextInput
                value={email}
                onChangeText={setEmail}
                placeholder={t('projectSettings.emailPlaceholder')}
                placeholderTextColor={c.placeholder}
                keyboardType="email-address"
                autoCapitalize="none"
                autoFocus
                accessibilityLabel={t('a11y.memberEmail')}
                style={[styles.field, { color: c.text, borderColor: c.brand }]}
                testID="member-email"
              />
            </>
          )}
          <SectionLabel style={{ marginTop: 12 }}>{t('projectSettings.role').toUpperCase()}</SectionLabel>
          <View style={styles.roles} accessibilityRole="radiogroup">
            {MEMBER_ROLE_CHOICES.map((r) => {
              const on = role === r;
              return (
                <Pressable
                  key={r}
                  onPress={() => setRole(r)}
                  accessibilityRole="radio"
                  aria-checked={on}
                  style={[styles.roleOption, { borderColor: on ? c.brand : c.border, backgroundColor: on ? c.dangerBg : 'transparent' }]}
                  testID={`role-${r}`}
                >
                  <Text style={{ fontSize: 13, fontWeight: '600', color: on ? c.brand : c.textMuted }}>{r}</Text>
                </Pressable>
              );
            })}
          </View>
          {addError ? (
            <Text style={{ fontSize: 13, color: c.brand, marginTop: 10 }} testID="add-error">
              {addError}
            </Text>
          ) : null}
          <Pressable
            onPress={add}
            disabled={adding || (orgProject && candidates.length === 0)}
            accessibilityRole="button"
            accessibilityState={{ disabled: adding || (orgProject && candidates.length === 0) }}
            style={[styles.button, { backgroundColor: c.brand, opacity: orgProject && candidates.length === 0 ? 0.4 : 1 }]}
            testID="add-submit"
          >
            {adding ? <ActivityIndicator color={c.white} /> : <Text style={{ fontSize: 15, fontWeight: '700', color: c.white }}>{t('projectSettings.addButton')}</Text>}
          </Pressable>
        </ScrollView>
      </Sheet>

      <Sheet visible={editing !== null} onClose={() => setEditing(null)} testID="label-sheet">
        <Text style={[styles.sheetTitle, { color: c.textMuted }]}>{t('projectSettings.editLabelTitle')}</Text>
        <TextInput
          value={labelName}
          onChangeText={setLabelName}
          placeholder={t('projectSettings.labelNamePlaceholder')}
          placeholderTextColor={c.placeholder}
          returnKeyType="done"
          onSubmitEditing={saveLabel}
          autoFocus
          style={[styles.field, { color: c.text, borderColor: c.brand }]}
          testID="label-name"
        />
        <View style={styles.colors}>
          {LABEL_EDIT_COLORS.map((col) => (
            <Pressable
              key={col}
              onPress={() => setLabelColor(col)}
              accessibilityRole="radio"
              accessibilityLabel={col}
              aria-checked={labelColor === col}
              style={[styles.swatch, { backgroundColor: col }, labelColor === col ? { borderWidth: 3, borderColor: c.text } : null]}
            />
          ))}
        </View>
        <Pressable
          onPress={saveLabel}
          disabled={labelSaving || !labelName.trim()}
          accessibilityRole="button"
          style={[styles.button, { backgroundColor: c.brand, marginTop: 12, opacity: !labelName.trim() ? 0.4 : 1 }]}
          testID="label-save"
        >
          {labelSaving ? <ActivityIndicator color={c.white} /> : <Text style={{ fontSize: 15, fontWeight: '700', color: c.white }}>{t('common.save')}</Text>}
        </Pressable>
      </Sheet>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 16, paddingBottom: 14, borderBottomWidth: 1 },
  back: { width: 38, height: 38, alignItems: 'center', justifyContent: 'center' },
  headRow: { flexDirection: 'row', justifyContent: 'space-between', alignItems: 'center' },
  texts: { flex: 1, minWidth: 0 },
  square: { width: 28, height: 28, borderRadius: 8, alignItems: 'center', justifyContent: 'center' },
  labelRow: { flexDirection: 'row', alignItems: 'center', gap: 10, paddingVertical: 6 },
  labelDot: { width: 12, height: 12, borderRadius: 6 },
  idRow: { flexDirection: 'row', alignItems: 'center', borderRadius: 8, paddingHorizontal: 12, paddingVertical: 10, marginTop: 10, gap: 8 },
  copy: { width: 28, height: 28, alignItems: 'center', justifyContent: 'center' },
  archives: { flexDirection: 'row', alignItems: 'center', gap: 10, borderWidth: 1, borderRadius: 10, padding: 14 },
  sheetTitle: { fontSize: 13, fontWeight: '700', letterSpacing: 1, marginBottom: 16 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10, marginTop: 8 },
  candidate: { flexDirection: 'row', alignItems: 'center', gap: 10, padding: 8, borderRadius: 8, marginTop: 4 },
  roles: { flexDirection: 'row', gap: 8, marginTop: 8 },
  roleOption: { flex: 1, borderRadius: 8, borderWidth: 1.5, paddingVertical: 10, alignItems: 'center' },
  button: { borderRadius: 10, paddingVertical: 14, alignItems: 'center', marginTop: 16 },
  colors: { flexDirection: 'row', flexWrap: 'wrap', gap: 10, marginTop: 16 },
  swatch: { width: 28, height: 28, borderRadius: 14 },
});
