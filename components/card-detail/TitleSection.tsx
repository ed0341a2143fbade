// The card's title, and its editor (a pasted or typed line break saves at once, without it).
import { useRef, useState } from 'react';
import { Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { escapeAsks, useUnsentText } from './unsentText';
import { selectingText } from './desktop';
import FormButtons from './FormButtons';
import { useBusy } from './useBusy';
import type { SheetCtx } from './sheetContext';

export function useTitleEditor(ctx: SheetCtx) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const shown = ctx.detail?.title ?? ctx.card.title;
  const busy = useBusy();
  const textRef = useRef(text);
  textRef.current = text;
  const dirty = editing && text.trim() !== shown.trim();
  useUnsentText(ctx, dirty);
  useKeyboardLayer(editing, escapeAsks(ctx, () => dirty, () => setEditing(false)));

  const save = async (value: string) => {
    const trimmed = value.trim();
    if (!trimmed) return;
    // A failed save keeps the editor open with what was typed; a late read that finds it closes it.
    const late = () => {
      if (textRef.current.trim() === trimmed) setEditing(false);
    };
    await busy.run('save', async () => {
      if (await ctx.saveCardFields({ title: trimmed }, late)) setEditing(false);
    });
  };
  const change = (value: string) => {
    if (/[\r\n]/.test(value)) {
      const flat = value.replace(/[\r\n]+/g, '');
      setText(flat);
      void save(flat);
    } else setText(value);
  };
  const open = () => {
    setText(shown);
    setEditing(true);
  };
  return { editing, text, shown, change, save: () => save(text), saving: busy.isBusy('save'), open, cancel: () => setEditing(false) };
}

export type TitleEditor = ReturnType<typeof useTitleEditor>;

export function TitleSection({ ctx, editor }: { ctx: SheetCtx; editor: TitleEditor }) {
  const { colors: c, t, readOnly } = ctx;
  if (editor.editing) {
    return (
      <View style={{ marginBottom: 14 }}>
        <TextInput
          autoFocus
          multiline
          value={editor.text}
          onChangeText={editor.change}
          style={[styles.field, { borderColor: c.brand, color: c.text }]}
          accessibilityLabel={t('a11y.titleField')}
          testID="title-field"
        />
        <FormButtons style={styles.buttons} confirmLabel={t('common.save')} busy={editor.saving} onConfirm={() => void editor.save()} onCancel={editor.cancel} />
      </View>
    );
  }
  return (
    <Pressable
      disabled={readOnly}
      onPress={(e) => {
        // A drag that selects the title (to copy it) does not open the editor.
        if (!selectingText((e as any)?.currentTarget ?? (e?.nativeEvent as any)?.target)) editor.open();
      }}
      accessibilityRole={readOnly ? 'header' : 'button'}
      accessibilityHint={readOnly ? undefined : 'Tap to edit title'}
    >
      <Text selectable style={[styles.title, { color: c.text }]} testID="card-title" {...({ dataSet: { selectable: '' } } as object)}>
        {editor.shown}
      </Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  title: { fontSize: 24, fontWeight: '700', letterSpacing: -0.6, lineHeight: 30, marginBottom: 14 },
  field: { fontSize: 22, fontWeight: '600', borderWidth: 1.5, borderRadius: 10, padding: 12, lineHeight: 28 },
  buttons: { marginTop: 10 },
});
