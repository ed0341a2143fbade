// The row in which a card is typed into a column.
import { Feather } from '@expo/vector-icons';
import { forwardRef, type ReactNode } from 'react';
import { Pressable, StyleSheet, TextInput, View } from 'react-native';
import type { Palette } from '../../lib/theme';

export interface QuickAddRowProps {
  text: string;
  width?: number;
  colors: Palette;
  t: (k: string) => string;
  onChangeText: (s: string) => void;
  onSubmit: () => void;
  onBlurEmpty: () => void;
  onClose: () => void;
  /** Shown between the field and the close button. */
  aiButton?: ReactNode;
}

export const QuickAddRow = forwardRef<TextInput, QuickAddRowProps>(function QuickAddRow({ text, width, colors: c, t, onChangeText, onSubmit, onBlurEmpty, onClose, aiButton }, ref) {
  return (
    <View style={[styles.row, { backgroundColor: c.surface, borderColor: c.brand }, width ? { width } : null]} testID="quick-add">
      <TextInput
        ref={ref}
        autoFocus
        value={text}
        onChangeText={onChangeText}
        onSubmitEditing={onSubmit}
        onBlur={() => {
          if (!text.trim()) onBlurEmpty();
        }}
        placeholder={t('tasks.newTask')}
        placeholderTextColor={c.placeholder}
        accessibilityLabel={t('a11y.newTaskTitle')}
        style={[styles.field, { color: c.text }]}
      />
      {aiButton}
      <Pressable onPress={onClose} accessibilityRole="button" accessibilityLabel={t('common.cancel')} style={styles.close}>
        <Feather name="x" size={16} color={c.textMuted} />
      </Pressable>
    </View>
  );
});

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', borderWidth: 1.5, borderRadius: 12, paddingLeft: 12, marginBottom: 10 },
  field: { flex: 1, fontSize: 15, paddingVertical: 12 },
  close: { padding: 12 },
});
