// Settings of the current project: members and roles, the organisation's members without access,
// labels, the AI configuration, the id for the ingest interface, and the way to the archives.
import { Feather } from '@expo/vector-icons';
import { Pressable, ScrollView, Text, View } from 'react-native';
import { useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../session/theme';
import AiConfigSection from '../ai/AiConfigSection';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { Divider } from './parts';
import { AddMemberSheet } from './settings/AddMemberSheet';
import { LabelSheet } from './settings/LabelSheet';
import { LabelsSection } from './settings/LabelsSection';
import { MembersSection } from './settings/MembersSection';
import { ProjectIdSection } from './settings/ProjectIdSection';
import { styles } from './settings/styles';
import { useLabelWrites } from './settings/useLabelWrites';
import { useMemberWrites } from './settings/useMemberWrites';
import { useProjectSettings } from './settings/useProjectSettings';

export default function ProjectSettingsScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const s = useProjectSettings();
  const memberWrites = useMemberWrites(s);
  const labelWrites = useLabelWrites(s);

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
          {s.projectName ? <Text style={{ fontSize: 12, color: c.textMuted }}>{s.projectName}</Text> : null}
        </View>
      </View>
      {s.banner ? <ReadOnlyBanner variante={s.banner} /> : null}
      <ScrollView contentContainerStyle={{ padding: 24, paddingBottom: insets.bottom + 32 }} keyboardShouldPersistTaps="handled">
        {!s.projectId ? (
          <Text style={{ fontSize: 14, color: c.textMuted, textAlign: 'center', marginTop: 40 }}>{t('projectSettings.noProject')}</Text>
        ) : (
          <>
            <MembersSection s={s} writes={memberWrites} />
            <Divider />
            <LabelsSection s={s} writes={labelWrites} />
            <Divider />
            <AiConfigSection api={s.api} owner={{ kind: 'project', id: s.projectId }} titleKey="titleProject" subtitleKey="subtitleProject" />
            <Divider />
            <ProjectIdSection projectId={s.projectId} />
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
      <AddMemberSheet s={s} sheet={memberWrites.sheet} />
      <LabelSheet sheet={labelWrites.sheet} />
    </View>
  );
}
