// The column rename dialog. Enter confirms, Escape cancels, and Tab stays among its controls (the
// modal rule keeps the focus inside). While the rename is sent, its button shows that it is busy and the field
// still takes typing: the dialog then stays open with the newer name.
import { useEffect, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { dialogRole, useDialog } from '../../lib/modalView';
import { ModalLayer } from '../ModalLayer';
import type { Palette } from '../../lib/theme';
import { Backdrop } from './Backdrop';

export interface RenameDialogProps {
  visible: boolean;
  initial: string;
  hint: string | null;
  colors: Palette;
  t: (k: string) => string;
  busy?: boolean;
  onCancel: () => void;
  onConfirm: (text: string) => void;
  /** Each change of the field's text. */
  onChangeText?: (text: string) => void;
}

export function RenameDialog({ visible, initial, hint, colors: c, t, busy = false, onCancel, onConfirm, onChangeText }: RenameDialogProps) {
  const [text, setText] = useState(initial);
  useEffect(() => {
    if (visible) setText(initial);
  }, [visible, initial]);
  const cancel = () => {
    if (!busy) onCancel();
  };
  const box = useDialog<View>(visible, cancel);
  if (!visible) return null;
  const confirm = () => {
    if (!busy) onConfirm(text);
  };
  return (
    <ModalLayer animationType="fade" onRequestClose={cancel}>
      <View style={[styles.fill, { backgroundColor: c.overlay }]}>
        <Backdrop style={StyleSheet.absoluteFill} onPress={cancel} testID="rename-backdrop" />
        <View ref={box} {...dialogRole(t('tasks.renameColumn'))} style={[styles.box, { backgroundColor: c.surface }]} testID="rename-dialog">
          <Text style={[styles.title, { color: c.text }]} role="heading">
            {t('tasks.renameColumn')}
          </Text>
          {!!hint && <Text style={{ color: c.textMuted, fontSize: 13, marginBottom: 12 }}>{hint}</Text>}
          <TextInput
            autoFocus
            selectTextOnFocus
            value={text}
            onChangeText={(next) => {
              setText(next);
              onChangeText?.(next);
            }}
            onSubmitEditing={confirm}
            accessibilityLabel={t('a11y.columnName')}
            style={[styles.field, { borderColor: c.brand, color: c.text }]}
          />
          <View style={styles.buttons}>
            <Pressable onPress={cancel} disabled={busy} accessibilityRole="button" style={styles.btn}>
              <Text style={{ color: c.textMuted, fontWeight: '600' }}>{t('common.cancel')}</Text>
            </Pressable>
            <Pressable onPress={confirm} disabled={busy} aria-busy={busy} accessibilityRole="button" style={[styles.btn, { backgroundColor: c.brand }]}>
              {busy ? <ActivityIndicator size="small" color="#fff" testID="rename-busy" /> : null}
              <Text style={{ color: '#fff', fontWeight: '700' }}>{t('tasks.rename')}</Text>
            </Pressable>
          </View>
        </View>
      </View>
    </ModalLayer>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: 24 },
  box: { width: '100%', maxWidth: 420, borderRadius: 16, padding: 20 },
  title: { fontSize: 17, fontWeight: '700', marginBottom: 6 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 9 },
  buttons: { flexDirection: 'row', justifyContent: 'flex-end', gap: 8, marginTop: 16 },
  btn: { paddingHorizontal: 16, paddingVertical: 9, borderRadius: 8, flexDirection: 'row', alignItems: 'center', gap: 6 },
});
