// The project's labels, each with its edit and delete buttons unless the project is read-only.
import { Feather } from '@expo/vector-icons';
import { Pressable, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { useColors } from '../../../session/theme';
import { focusItem, focusList } from '../../../lib/actionFocus';
import { SectionLabel } from '../parts';
import { styles } from './styles';
import type { LabelWrites } from './useLabelWrites';
import type { ProjectSettings } from './useProjectSettings';

export function LabelsSection({ s, writes }: { s: ProjectSettings; writes: LabelWrites }) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  return (
    <>
      <SectionLabel>{t('projectSettings.labels')}</SectionLabel>
      <View style={{ marginTop: 8 }} {...focusList('project-labels')}>
        {s.labels.length === 0 ? (
          <Text style={{ fontSize: 13, color: c.textMuted }}>{t('projectSettings.noLabels')}</Text>
        ) : (
          s.labels.map((l) => (
            <View key={l.id} style={styles.labelRow} testID={`label-${l.id}`} {...focusItem(l.id)}>
              <View style={[styles.labelDot, { backgroundColor: l.color }]} />
              <Text style={{ flex: 1, fontSize: 14, fontWeight: '600', color: c.text }} numberOfLines={1}>
                {l.name}
              </Text>
              {s.readOnly ? null : (
                <>
                  <Pressable onPress={() => writes.open(l)} accessibilityRole="button" accessibilityLabel={`Modifier ${l.name}`} style={[styles.square, { backgroundColor: c.surfaceAlt }]}>
                    <Feather name="edit-2" size={13} color={c.textMuted} />
                  </Pressable>
                  <Pressable onPress={() => void writes.remove(l)} accessibilityRole="button" accessibilityLabel={`Supprimer ${l.name}`} style={[styles.square, { backgroundColor: c.surfaceAlt }]}>
                    <Feather name="x" size={13} color={c.textMuted} />
                  </Pressable>
                </>
              )}
            </View>
          ))
        )}
      </View>
    </>
  );
}
