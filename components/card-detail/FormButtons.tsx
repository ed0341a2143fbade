import { Pressable, StyleSheet, Text, View, type StyleProp, type ViewStyle } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../lib/theme';

/** The confirm and Cancel row under the sheet's editors and forms. */
export default function FormButtons({
  confirmLabel,
  onConfirm,
  onCancel,
  style,
}: {
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  style?: StyleProp<ViewStyle>;
}) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  return (
    <View style={[styles.row, style]}>
      <Pressable onPress={onConfirm} accessibilityRole="button" style={[styles.btn, { backgroundColor: c.brand }]}>
        <Text style={styles.confirmText}>{confirmLabel}</Text>
      </Pressable>
      <Pressable onPress={onCancel} accessibilityRole="button" style={styles.btn}>
        <Text style={{ color: c.textMuted, fontWeight: '600' }}>{t('common.cancel')}</Text>
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', gap: 8 },
  btn: { paddingHorizontal: 16, paddingVertical: 9, borderRadius: 8 },
  confirmText: { color: '#fff', fontWeight: '700' },
});
