import { Feather } from '@expo/vector-icons';
import { StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { useColors } from '../session/theme';

/** The short notice shown where a feature reserved for members is offered. */
export default function MentionReservee({ pourquoi }: { pourquoi: 'ia' | 'partage' | string }) {
  const c = useColors();
  const { t } = useTranslation();
  return (
    <View
      testID="mention-reservee"
      style={[styles.card, { backgroundColor: c.surfaceAlt, borderColor: c.border }]}
    >
      <Feather
        name="lock"
        size={14}
        color={c.textSecondary}
        style={styles.icon}
        accessibilityElementsHidden
        importantForAccessibility="no-hide-descendants"
        aria-hidden
      />
      <View style={styles.column}>
        <Text style={[styles.title, { color: c.text }]}>{t('cotisation.reserve')}</Text>
        <Text style={[styles.reason, { color: c.textSecondary }]}>
          {pourquoi === 'ia' ? t('cotisation.pourquoiIa') : t('cotisation.pourquoiPartage')}
        </Text>
      </View>
    </View>
  );
}

export { MentionReservee };

const styles = StyleSheet.create({
  card: {
    flexDirection: 'row',
    gap: 10,
    alignItems: 'flex-start',
    borderRadius: 10,
    borderWidth: 1,
    padding: 12,
  },
  icon: { marginTop: 2 },
  column: { flex: 1, gap: 2 },
  title: { fontSize: 13, fontWeight: '700' },
  reason: { fontSize: 12, lineHeight: 17 },
});
