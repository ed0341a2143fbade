// The organisations the user belongs to, with the user's role in each; the add button creates one.
import { useCallback, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, FlatList, Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useCotisation } from '../../session/cotisation';
import { orgListRoleColors, projectBody, roleColor } from '../../lib/projects/rules';
import { useColors } from '../../session/theme';
import { useFieldText } from '../../lib/fieldText';
import { controlEnterSubmits, enterSubmits } from '../../lib/formKeys';
import { useOrgStore } from '../../stores/org';
import { useOrganisationsQuery, useOrganisationWrites } from '../../queries/organisations';
import Avatar from '../Avatar';
import MentionReservee from '../MentionReservee';
import { JOIN_RUNNING, RoleBadge, Sheet, sheetStyles } from '../projects/parts';

export default function OrganisationsScreen() {
  const c = useColors();
  const { t, i18n: tr } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const orgs = useOrgStore((s) => s.orgs);
  const { peutUtiliser } = useCotisation();
  const query = useOrganisationsQuery();
  const orgWrites = useOrganisationWrites();
  const { refetch } = query;
  useFocusEffect(
    useCallback(() => {
      void refetch(JOIN_RUNNING);
    }, [refetch]),
  );

  const [open, setOpen] = useState(false);
  // The name stays in its field: typing it renders nothing of the list.
  const nameField = useFieldText();
  const [description, setDescription] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const savingRef = useRef(false);
  const formRef = useRef({ open: false, description });
  formRef.current = { open, description };

  const openCreate = () => {
    nameField.write('');
    setDescription('');
    setError('');
    setOpen(true);
  };

  const create = async () => {
    setError('');
    const name = await nameField.settled();
    if (!name.trim()) {
      setError(t('orgs.nameRequired'));
      return;
    }
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    const body = projectBody(name, description);
    try {
      await orgWrites.create(body, {
        id: (o) => o.id,
        matches: (o) => o.name === body.name && (o.description ?? '') === (body.description ?? ''),
        known: () => (query.data ?? orgs).map((o) => o.id),
        show: () => void refetch(),
        holds: () => formRef.current.open && nameField.read().trim() === body.name && formRef.current.description.trim() === (body.description ?? ''),
        clear: () => {
          setOpen(false);
          nameField.write('');
          setDescription('');
        },
        onRefusal: setError,
        keepsSaid: true,
      });
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const colors = orgListRoleColors(c.brand);
  const roleText = (role: string) => (tr.exists('orgs.roles.' + role) ? t('orgs.roles.' + role) : role);

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="organisations-screen">
      <View style={[styles.header, { paddingTop: insets.top + 12, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} hitSlop={8} accessibilityRole="button" accessibilityLabel={t('a11y.back')} style={styles.back}>
          <Feather name="arrow-left" size={22} color={c.text} />
        </Pressable>
        <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
          {t('orgs.title')}
        </Text>
        <Pressable
          onPress={openCreate}
          disabled={!peutUtiliser}
          accessibilityRole="button"
          accessibilityState={{ disabled: !peutUtiliser }}
          style={[
            styles.add,
            peutUtiliser ? { backgroundColor: c.brand } : { backgroundColor: c.surfaceAlt, borderWidth: 1, borderColor: c.border },
          ]}
          testID="create-organisation"
        >
          <Text style={{ fontSize: 12, fontWeight: '700', color: peutUtiliser ? c.white : c.textDim }}>{'+ ' + t('orgs.create')}</Text>
        </Pressable>
      </View>
      {!peutUtiliser ? (
        <View style={{ paddingHorizontal: 24, paddingTop: 16 }}>
          <MentionReservee pourquoi="partage" />
        </View>
      ) : null}
      {query.isFetching ? (
        <View style={styles.center}>
          <ActivityIndicator color={c.brand} accessibilityLabel={t('a11y.loadingOrganisations')} />
        </View>
      ) : (
        <FlatList
          data={orgs}
          keyExtractor={(o) => o.id}
          contentContainerStyle={{ paddingVertical: 8 }}
          ItemSeparatorComponent={() => <View style={{ height: 1, marginLeft: 72, backgroundColor: c.divider }} />}
          ListEmptyComponent={
            <View style={styles.empty}>
              <Text style={{ fontSize: 18, fontWeight: '700', color: c.text }}>{t('orgs.noOrgs')}</Text>
              <Text style={{ fontSize: 13, color: c.textMuted }}>{t('orgs.createOrJoin')}</Text>
            </View>
          }
          renderItem={({ item: o }) => (
            <Pressable
              onPress={() => router.push(`/organisation/${encodeURIComponent(o.id)}`)}
              accessibilityRole="button"
              accessibilityLabel={`${o.name} - ${o.my_role}`}
              style={styles.row}
              testID={`organisation-${o.id}`}
            >
              <Avatar name={o.name} size={40} />
              <View style={styles.texts}>
                <Text style={{ fontSize: 15, fontWeight: '700', color: c.text }} numberOfLines={1}>
                  {o.name}
                </Text>
                {o.description ? (
                  <Text style={{ fontSize: 12, color: c.textMuted }} numberOfLines={1}>
                    {o.description}
                  </Text>
                ) : null}
              </View>
              <RoleBadge role={o.my_role} text={roleText(o.my_role)} color={roleColor(colors, o.my_role)} fontSize={10} letterSpacing={0.5} />
              <Text style={{ fontSize: 20, color: c.textDim }}>›</Text>
            </Pressable>
          )}
        />
      )}

      <Sheet visible={open} title={t('orgs.newOrg')} onClose={() => setOpen(false)} closeLabel={t('a11y.close')} testID="create-org-sheet">
        <Text style={[sheetStyles.title, { color: c.textMuted, marginBottom: 20 }]}>{t('orgs.newOrg').toUpperCase()}</Text>
        <Text style={[styles.fieldLabel, { color: c.textMuted }]}>{t('orgs.orgName').toUpperCase()}</Text>
        <TextInput
          ref={nameField.ref}
          defaultValue={nameField.read()}
          onChangeText={nameField.onChangeText}
          placeholder={t('orgs.orgNamePlaceholder')}
          placeholderTextColor={c.placeholder}
          accessibilityLabel={t('a11y.organisationName')}
          autoFocus
          {...enterSubmits(() => void create())}
          style={[sheetStyles.field, { color: c.text, borderColor: c.border, backgroundColor: c.surface }]}
          testID="org-name"
        />
        <Text style={[styles.fieldLabel, { color: c.textMuted, marginTop: 14 }]}>{t('orgs.description').toUpperCase()}</Text>
        <TextInput
          value={description}
          onChangeText={setDescription}
          placeholder={t('orgs.descriptionPlaceholder')}
          placeholderTextColor={c.placeholder}
          accessibilityLabel={t('a11y.description')}
          multiline
          {...controlEnterSubmits(() => void create())}
          style={[sheetStyles.field, { color: c.text, borderColor: c.border, height: 72 }]}
          testID="org-description"
        />
        {error ? (
          <Text style={[sheetStyles.error, { color: c.brandText }]} testID="org-error">
            {error}
          </Text>
        ) : null}
        <Pressable onPress={create} disabled={saving} accessibilityRole="button" style={[sheetStyles.button, { backgroundColor: c.brand }]} testID="org-submit">
          {saving ? (
            <ActivityIndicator color={c.white} accessibilityLabel={t('a11y.creating')} />
          ) : (
            <Text style={[sheetStyles.buttonText, { color: c.white }]}>{t('orgs.create')}</Text>
          )}
        </Pressable>
      </Sheet>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'flex-end', gap: 8, paddingHorizontal: 24, paddingBottom: 16, borderBottomWidth: 1 },
  back: { width: 32, height: 32, alignItems: 'center', justifyContent: 'center' },
  title: { flex: 1, fontSize: 28, fontWeight: '800', letterSpacing: -1 },
  add: { borderRadius: 8, paddingHorizontal: 12, paddingVertical: 6 },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  empty: { alignItems: 'center', gap: 8, marginTop: 80 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 24, paddingVertical: 14 },
  texts: { flex: 1, minWidth: 0 },
  fieldLabel: { fontSize: 10, fontWeight: '700', letterSpacing: 2, marginBottom: 6 },
});
