import { ActivityIndicator, Pressable, StyleSheet, Text, View, type StyleProp, type ViewStyle } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../session/theme';

/** The confirm and Cancel row under the sheet's editors and forms; `busy` while the confirm's write runs. */
export default function FormButtons({
  confirmLabel,
  onConfirm,
  onCancel,
  busy = false,
  style,
}: {
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  busy?: boolean;
  style?: StyleProp<ViewStyle>;
}) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  return (
    <View style={[styles.row, style]}>
      <Pressable
        onPress={onConfirm}
        disabled={busy}
        aria-busy={busy || undefined}
        accessibilityRole="button"
        accessibilityLabel={confirmLabel}
        style={[styles.btn, styles.confirm, { backgroundColor: c.brand }]}
      >
        <Text style={styles.confirmText}>{confirmLabel}</Text>
        {busy && <ActivityIndicator size="small" color="#fff" />}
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
  confirm: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  confirmText: { color: '#fff', fontWeight: '700' },
});
