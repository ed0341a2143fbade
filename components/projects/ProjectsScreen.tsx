// The project list: personal, shared and organisation projects, the current and the preferred
// project, and the owner's rename and delete; the add button creates a project.
import { useCallback, useMemo, useRef, useState } from 'react';
import { Feather, Ionicons } from '@expo/vector-icons';
import { ActivityIndicator, FlatList, Pressable, StyleSheet, Text, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { createBusyGuard } from '../../lib/busy';
import { contextPress } from '../../lib/contextPress';
import { chooseAsync, confirmAsync, notify } from '../../lib/dialogs';
import { creatableIn, groupProjects, projectBody, type ProjectGroup, type ProjectGroupKind } from '../../lib/projects/rules';
import type { Project } from '../../lib/records';
import { useColors } from '../../session/theme';
import { useOrgStore } from '../../stores/org';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore, type OwnerType } from '../../stores/project';
import { useFieldText } from '../../lib/fieldText';
import { useOrganisationsQuery } from '../../queries/organisations';
import { savePreferredProject, useProjectsQuery, useProjectWrites } from '../../queries/projects';
import { recordScope, useRecordBusy } from '../../queries/write';
import { JOIN_RUNNING } from './parts';
import { ProjectSheet } from './ProjectSheet';

type ListItem =
  | { type: 'label'; key: string; kind: ProjectGroupKind; first: boolean }
  | { type: 'row'; key: string; kind: ProjectGroupKind; project: Project; orgName: string | null; index: number };

export default function ProjectsScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const currentProjectId = useProjectStore((s) => s.currentProjectId);
  const preferred = usePrefsStore((s) => s.prefs.preferredProjectId ?? '');
  const orgs = useOrgStore((s) => s.orgs);
  const query = useProjectsQuery();
  const orgsQuery = useOrganisationsQuery();
  const projectWrites = useProjectWrites();
  const { refetch } = query;
  const reloadOrgs = orgsQuery.refetch;
  const projects = useMemo(() => query.data ?? [], [query.data]);
  const loading = query.isFetching || query.status === 'pending' || orgsQuery.isFetching;

  useFocusEffect(
    useCallback(() => {
      void refetch(JOIN_RUNNING);
      void reloadOrgs(JOIN_RUNNING);
    }, [refetch, reloadOrgs]),
  );

  // ---- sheets --------------------------------------------------------------------------------
  const [createOpen, setCreateOpen] = useState(false);
  // The names stay in their fields: typing one renders nothing of the list.
  const cNameField = useFieldText();
  const [cDesc, setCDesc] = useState('');
  const [cOrg, setCOrg] = useState<string | null>(null);
  const [cSaving, setCSaving] = useState(false);
  const [cError, setCError] = useState('');
  const [editing, setEditing] = useState<Project | null>(null);
  const eNameField = useFieldText();
  const [eDesc, setEDesc] = useState('');
  const eBusy = useRecordBusy(editing ? recordScope('project', editing.id) : null);
  const eDescRef = useRef(eDesc);
  eDescRef.current = eDesc;
  const editingRef = useRef(editing);
  editingRef.current = editing;
  const [eError, setEError] = useState('');
  const saving = useRef(false);

  const openCreate = () => {
    cNameField.write('');
    setCDesc('');
    setCOrg(null);
    setCError('');
    setCreateOpen(true);
  };

  const guard = useRef(createBusyGuard()).current;
  const formRef = useRef({ open: false, desc: cDesc, org: cOrg });
  formRef.current = { open: createOpen, desc: cDesc.trim(), org: cOrg };

  const create = async () => {
    setCError('');
    const cName = await cNameField.settled();
    if (!cName.trim()) {
      setCError(t('projects.nameRequired'));
      return;
    }
    if (saving.current) return;
    saving.current = true;
    setCSaving(true);
    const body = projectBody(cName, cDesc, cOrg);
    const holds = () => {
      const f = formRef.current;
      return f.open && cNameField.read().trim() === body.name && f.desc === (body.description ?? '') && (f.org ?? undefined) === body.orgId;
    };
    try {
      await projectWrites.create({
        id: (p) => p.id,
        matches: (p) =>
          p.name === body.name &&
          (p.description ?? '') === (body.description ?? '') &&
          (body.orgId ? p.owner_type === 'organisation' && p.owner_id === body.orgId : p.owner_type !== 'organisation'),
        known: () => projects.map((p) => p.id),
        show: () => void refetch(),
        holds,
        clear: () => setCreateOpen(false),
        onRefusal: setCError,
        keepsSaid: true,
      }, body);
    } finally {
      saving.current = false;
      setCSaving(false);
    }
  };

  const openEdit = (p: Project) => {
    setEditing(p);
    eNameField.write(p.name);
    setEDesc(p.description ?? '');
    setEError('');
  };

  const saveEdit = async () => {
    if (!editing) return;
    const eName = await eNameField.settled();
    if (!eName.trim()) {
      setEError(t('projects.nameRequired'));
      return;
    }
    if (saving.current) return;
    saving.current = true;
    setEError('');
    const body = projectBody(eName, eDesc);
    const id = editing.id;
    try {
      const outcome = await projectWrites.rename(id, body, {
        // Typing went on while the write was away: the sheet stays open with the newer text.
        holds: () => editingRef.current?.id === id && eNameField.read().trim() === body.name && eDescRef.current.trim() === (body.description ?? ''),
        close: () => setEditing(null),
        onRefusal: setEError,
        keepsSaid: true,
      });
      if (outcome.outcome !== 'notShown') void refetch();
    } finally {
      saving.current = false;
    }
  };

  const remove = (p: Project) =>
    guard.run('delete:' + p.id, async () => {
      const yes = await confirmAsync(t('projects.delete'), t('projects.confirmDelete', { name: p.name }), { confirmLabel: t('projects.delete') });
      if (!yes) return;
      await projectWrites.remove(p.id, (_, err) => notify(t('common.error'), (err as Error)?.message ?? ''));
      void refetch();
    });

  const ownerActions = async (p: Project) => {
    if (p.my_role !== 'owner') return;
    const choice = await chooseAsync(p.name, 'Actions', [{ label: t('projects.modify') }, { label: t('projects.delete'), destructive: true }]);
    if (choice === 0) openEdit(p);
    else if (choice === 1) await remove(p);
  };

  const choose = (p: Project) => {
    useProjectStore.getState().setCurrentProject(p.id, p.name, p.owner_type as OwnerType, p.owner_id);
    router.navigate('/(app)/(tabs)/tasks');
  };

  const star = (p: Project) => {
    void guard.run('star', () => savePreferredProject(preferred === p.id ? '' : p.id));
  };

  const groups: ProjectGroup[] = useMemo(() => groupProjects(projects, orgs), [projects, orgs]);
  // One flat, windowed list: group labels, then their rows.
  const items = useMemo(() => {
    const out: ListItem[] = [];
    groups.forEach((g, gi) => {
      out.push({ type: 'label', key: 'label:' + g.kind, kind: g.kind, first: gi === 0 });
      g.rows.forEach((r, index) => out.push({ type: 'row', key: `${g.kind}:${r.project.id}:${index}`, kind: g.kind, project: r.project, orgName: r.orgName, index }));
    });
    return out;
  }, [groups]);
  const offered = useMemo(() => creatableIn(orgs), [orgs]);

  if (loading) {
    return (
      <View style={[styles.fill, styles.center, { backgroundColor: c.bg }]} testID="projects-loading">
        <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingProjects')} />
      </View>
    );
  }

  const groupLabel = { personal: 'projects.personal', shared: 'projects.shared', organisations: 'projects.organisations' } as const;

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="projects-screen">
      <View style={[styles.header, { paddingTop: insets.top + 12, borderBottomColor: c.border }]}>
        <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
          {t('projects.title')}
        </Text>
      </View>
      <FlatList
        data={items}
        keyExtractor={(it) => it.key}
        contentContainerStyle={styles.list}
        initialNumToRender={20}
        windowSize={9}
        testID="projects-list"
        ListEmptyComponent={<Text style={[styles.none, { color: c.text }]}>{t('projects.noProjects')}</Text>}
        renderItem={({ item }) => {
          if (item.type === 'label')
            return (
              <Text style={[styles.groupLabel, { color: c.textMuted }, item.first ? null : { marginTop: 24 }]} testID={`group-${item.kind}`}>
                {t(groupLabel[item.kind]).toUpperCase()}
              </Text>
            );
          const { kind, project: p, orgName, index: i } = item;
          const g = { kind };

            const isCurrent = p.id === currentProjectId;
            const isPreferred = preferred !== '' && p.id === preferred;
            const owner = p.my_role === 'owner';
            return (
              <View key={p.id + ':' + i}>
                {orgName ? (
                  <Text style={[styles.orgName, { color: c.textMuted }]} testID={`org-heading-${p.owner_id}`}>
                    {orgName}
                  </Text>
                ) : i > 0 ? (
                  <View style={{ height: 1, marginLeft: 24, backgroundColor: c.divider }} />
                ) : null}
                {/* The star and the pencil stand beside the row's button, not inside it. */}
                <View style={[styles.row, isCurrent ? { backgroundColor: c.dangerBg } : null]}>
                  <Pressable
                    onPress={() => star(p)}
                    hitSlop={8}
                    accessibilityRole="button"
                    accessibilityLabel={isPreferred ? t('projects.unsetPreferred') : t('projects.setPreferred')}
                    testID={`star-${p.id}`}
                  >
                    <Ionicons name={isPreferred ? 'star' : 'star-outline'} size={18} color={isPreferred ? c.brand : c.textDim} />
                  </Pressable>
                  <Pressable
                    onPress={() => choose(p)}
                    onLongPress={() => void ownerActions(p)}
                    {...contextPress(() => void ownerActions(p))}
                    accessibilityRole="button"
                    accessibilityLabel={isCurrent ? t('a11y.projectSelected', { name: p.name }) : p.name}
                    style={styles.rowMain}
                    testID={`project-${g.kind}-${p.id}`}
                  >
                    <View style={styles.texts}>
                      <Text style={[styles.name, { color: isCurrent ? c.brandText : c.text }]} numberOfLines={1}>
                        {p.name}
                      </Text>
                      {p.description ? (
                        <Text style={{ fontSize: 12, color: c.textMuted }} numberOfLines={1}>
                          {p.description}
                        </Text>
                      ) : null}
                      {p.read_only === true ? (
                        <Text style={{ fontSize: 11, fontWeight: '700', color: c.textSecondary }}>{t('cotisation.lectureSeuleTitre')}</Text>
                      ) : null}
                    </View>
                    {isCurrent ? (
                      <View style={[styles.dot, { backgroundColor: c.brand }]} />
                    ) : (
                      <Text aria-hidden style={{ fontSize: 20, color: c.textDim }}>›</Text>
                    )}
                  </Pressable>
                  {owner ? (
                    <Pressable
                      onPress={() => void ownerActions(p)}
                      hitSlop={8}
                      accessibilityRole="button"
                      accessibilityLabel={t('projects.modify')}
                      testID={`edit-${p.id}`}
                    >
                      <Feather name="edit-2" size={13} color={c.textDim} />
                    </Pressable>
                  ) : null}
                </View>
              </View>
            );
        }}
      />
      <Pressable
        onPress={openCreate}
        accessibilityRole="button"
        accessibilityLabel={t('a11y.createProject')}
        style={({ pressed }) => [styles.add, { backgroundColor: c.brand, bottom: insets.bottom + 20, opacity: pressed ? 0.85 : 1 }]}
        testID="create-project"
      >
        <Feather name="plus" size={26} color={c.white} />
      </Pressable>

      <ProjectSheet
        kind="create"
        visible={createOpen}
        onClose={() => setCreateOpen(false)}
        title={t('projects.createProject')}
        name={cNameField}
        description={cDesc}
        onDescription={setCDesc}
        error={cError}
        saving={cSaving}
        submitLabel={t('projects.create')}
        onSubmit={create}
      >
        <Text style={[styles.assign, { color: c.textMuted }]}>{t('projects.assignToOrg').toUpperCase()}</Text>
        <View style={styles.options} accessibilityRole="radiogroup">
          {[{ id: null as string | null, name: t('projects.personal_label') }, ...offered].map((o) => {
            const chosen = cOrg === o.id;
            return (
              <Pressable
                key={o.id ?? '-'}
                onPress={() => setCOrg(o.id)}
                accessibilityRole="radio"
                aria-checked={chosen}
                style={[styles.option, { borderColor: chosen ? c.brand : c.border, backgroundColor: chosen ? c.dangerBg : 'transparent' }]}
                testID={`org-option-${o.id ?? 'personal'}`}
              >
                <Text style={{ fontSize: 13, fontWeight: '600', color: chosen ? c.brand : c.textMuted, maxWidth: 120 }} numberOfLines={1}>
                  {o.name}
                </Text>
              </Pressable>
            );
          })}
        </View>
      </ProjectSheet>

      <ProjectSheet
        kind="edit"
        visible={editing !== null}
        onClose={() => setEditing(null)}
        title={t('projects.editProject')}
        name={eNameField}
        description={eDesc}
        onDescription={setEDesc}
        error={eError}
        saving={eBusy}
        submitLabel={t('common.save')}
        onSubmit={saveEdit}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { alignItems: 'center', justifyContent: 'center' },
  header: { paddingHorizontal: 24, paddingBottom: 16, borderBottomWidth: 1 },
  title: { fontSize: 28, fontWeight: '800', letterSpacing: -1 },
  list: { paddingVertical: 8, paddingBottom: 96 },
  none: { fontSize: 18, fontWeight: '600', textAlign: 'center', marginTop: 80 },
  groupLabel: { fontSize: 10, fontWeight: '700', letterSpacing: 2, paddingHorizontal: 24, paddingVertical: 8 },
  orgName: { fontSize: 11, fontWeight: '600', paddingHorizontal: 24, paddingTop: 12, paddingBottom: 4 },
  row: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 24, gap: 12 },
  rowMain: { flex: 1, flexDirection: 'row', alignItems: 'center', paddingVertical: 16, minWidth: 0 },
  texts: { flex: 1, minWidth: 0 },
  name: { fontSize: 15, fontWeight: '600', letterSpacing: -0.2, flexShrink: 1 },
  dot: { width: 6, height: 6, borderRadius: 3 },
  add: { position: 'absolute', right: 20, width: 52, height: 52, borderRadius: 26, alignItems: 'center', justifyContent: 'center' },
  assign: { fontSize: 10, fontWeight: '700', letterSpacing: 2, marginTop: 14, marginBottom: 8 },
  options: { flexDirection: 'row', flexWrap: 'wrap', gap: 8 },
  option: { borderRadius: 8, borderWidth: 1.5, paddingHorizontal: 12, paddingVertical: 8 },
});
