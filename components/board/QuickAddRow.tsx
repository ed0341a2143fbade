// The row in which a card is typed into a column. Enter adds the card, Escape cancels. While the
// card is being sent the row shows a spinner in place of its close button and keeps the text.
import { Feather } from '@expo/vector-icons';
import { forwardRef, type ReactNode } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, TextInput, View } from 'react-native';
import type { Palette } from '../../lib/theme';

export interface QuickAddRowProps {
  /** The field holds no text but blanks (the text itself stays in the field). */
  blank: boolean;
  width?: number;
  colors: Palette;
  t: (k: string) => string;
  /** A write started from this row has not ended. */
  busy: boolean;
  onChangeText: (s: string) => void;
  onSubmit: () => void;
  onBlurEmpty: () => void;
  onClose: () => void;
  /** Buttons that act on the typed text, drawn between the field and the close button. */
  actions?: ReactNode;
}

export const QuickAddRow = forwardRef<TextInput, QuickAddRowProps>(function QuickAddRow(
  { blank, width, colors: c, t, busy, onChangeText, onSubmit, onBlurEmpty, onClose, actions },
  ref,
) {
  return (
    <View style={[styles.row, { backgroundColor: c.surface, borderColor: c.brand }, width ? { width } : null]} testID="quick-add" aria-busy={busy}>
      <TextInput
        ref={ref}
        autoFocus
        editable={!busy}
        onChangeText={onChangeText}
        onSubmitEditing={() => {
          if (!busy) onSubmit();
        }}
        onKeyPress={(e) => {
          if (e.nativeEvent.key === 'Escape' && !busy) onClose();
        }}
        onBlur={() => {
          if (!busy && blank) onBlurEmpty();
        }}
        placeholder={t('tasks.newTask')}
        placeholderTextColor={c.placeholder}
        accessibilityLabel={t('a11y.newTaskTitle')}
        style={[styles.field, { color: c.text }]}
      />
      {actions}
      {busy ? (
        <View style={styles.close}>
          <ActivityIndicator size="small" color={c.brand} accessibilityLabel={t('a11y.loadingEllipsis')} testID="quick-add-busy" />
        </View>
      ) : (
        <Pressable onPress={onClose} accessibilityRole="button" accessibilityLabel={t('common.cancel')} style={styles.close}>
          <Feather name="x" size={16} color={c.textMuted} />
        </Pressable>
      )}
    </View>
  );
});

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', borderWidth: 1.5, borderRadius: 12, paddingLeft: 12, marginBottom: 10 },
  field: { flex: 1, fontSize: 15, paddingVertical: 12 },
  close: { padding: 12 },
});
