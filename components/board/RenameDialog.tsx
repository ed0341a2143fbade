// The column rename dialog.
import { useEffect, useState } from 'react';
import { Modal, Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import type { Palette } from '../../lib/theme';

export interface RenameDialogProps {
  visible: boolean;
  initial: string;
  hint: string | null;
  colors: Palette;
  t: (k: string) => string;
  onCancel: () => void;
  onConfirm: (text: string) => void;
}

export function RenameDialog({ visible, initial, hint, colors: c, t, onCancel, onConfirm }: RenameDialogProps) {
  const [text, setText] = useState(initial);
  useEffect(() => {
    if (visible) setText(initial);
  }, [visible, initial]);
  if (!visible) return null;
  return (
    <Modal visible transparent animationType="fade" onRequestClose={onCancel}>
      <Pressable style={[styles.fill, { backgroundColor: c.overlay }]} onPress={onCancel} accessibilityLabel="backdrop">
        <Pressable style={[styles.box, { backgroundColor: c.surface }]} onPress={() => undefined} testID="rename-dialog">
          <Text style={[styles.title, { color: c.text }]}>{t('tasks.renameColumn')}</Text>
          {!!hint && <Text style={{ color: c.textMuted, fontSize: 13, marginBottom: 12 }}>{hint}</Text>}
          <TextInput
            autoFocus
            selectTextOnFocus
            value={text}
            onChangeText={setText}
            onSubmitEditing={() => onConfirm(text)}
            accessibilityLabel={t('a11y.columnName')}
            style={[styles.field, { borderColor: c.brand, color: c.text }]}
          />
          <View style={styles.buttons}>
            <Pressable onPress={onCancel} accessibilityRole="button" style={styles.btn}>
              <Text style={{ color: c.textMuted, fontWeight: '600' }}>{t('common.cancel')}</Text>
            </Pressable>
            <Pressable onPress={() => onConfirm(text)} accessibilityRole="button" style={[styles.btn, { backgroundColor: c.brand }]}>
              <Text style={{ color: '#fff', fontWeight: '700' }}>{t('tasks.rename')}</Text>
            </Pressable>
          </View>
        </Pressable>
      </Pressable>
    </Modal>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: 24 },
  box: { width: '100%', maxWidth: 420, borderRadius: 16, padding: 20 },
  title: { fontSize: 17, fontWeight: '700', marginBottom: 6 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 9 },
  buttons: { flexDirection: 'row', justifyContent: 'flex-end', gap: 8, marginTop: 16 },
  btn: { paddingHorizontal: 16, paddingVertical: 9, borderRadius: 8 },
});
