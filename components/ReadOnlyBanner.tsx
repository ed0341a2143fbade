import { Feather } from '@expo/vector-icons';
import { StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { useColors } from '../session/theme';

/** The strip shown over a shared project that the membership rule has made read-only. */
export default function ReadOnlyBanner({ variante }: { variante: 'proprietaire' | 'membre' | string }) {
  const c = useColors();
  const { t } = useTranslation();
  return (
    <View
      testID="read-only-banner"
      style={[styles.strip, { backgroundColor: c.surfaceAlt, borderBottomColor: c.border }]}
    >
      <Feather
        name="eye"
        size={16}
        color={c.text}
        style={styles.icon}
        accessibilityElementsHidden
        importantForAccessibility="no-hide-descendants"
        aria-hidden
      />
      <View style={styles.column}>
        <Text accessibilityRole="alert" style={[styles.title, { color: c.text }]}>
          {t('cotisation.lectureSeuleTitre')}
        </Text>
        <Text style={[styles.line, { color: c.text }]}>{t('cotisation.lectureSeuleCorps')}</Text>
        <Text style={[styles.line, { color: c.text }]}>
          {variante === 'proprietaire' ? t('cotisation.lectureSeuleProprietaire') : t('cotisation.lectureSeuleMembre')}
        </Text>
      </View>
    </View>
  );
}

export { ReadOnlyBanner };

const styles = StyleSheet.create({
  strip: {
    width: '100%',
    flexDirection: 'row',
    gap: 10,
    alignItems: 'flex-start',
    borderBottomWidth: 1,
    paddingHorizontal: 20,
    paddingVertical: 12,
  },
  icon: { marginTop: 2 },
  column: { flex: 1, gap: 2 },
  title: { fontSize: 13, fontWeight: '700' },
  line: { fontSize: 12, lineHeight: 17 },
});
