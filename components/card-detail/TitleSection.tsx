// The card's title, and its editor (a pasted or typed line break saves at once, without it).
import { useLayoutEffect, useRef, useState } from 'react';
import { Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { useFieldText } from '../../lib/fieldText';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { escapeAsks, useUnsentText } from './unsentText';
import { selectingText } from './desktop';
import FormButtons from './FormButtons';
import { useBusy } from './useBusy';
import type { SheetCtx } from './sheetContext';

export function useTitleEditor(ctx: SheetCtx) {
  const [editing, setEditing] = useState(false);
  const [openedWith, setOpenedWith] = useState('');
  const shown = ctx.detail?.title ?? ctx.card.title;
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const busy = useBusy();
  // The text lives in the field, and whether it differs from the title in the field's own component:
  // the sheet that holds this editor does not render again when that flips on the first key.
  const onText = useRef<((value: string) => void) | undefined>(undefined);
  const field = useFieldText((value) => onText.current?.(value));
  useKeyboardLayer(
    editing,
    escapeAsks(ctx, () => field.read().trim() !== shownRef.current.trim(), () => setEditing(false)),
  );

  const save = async (value: string) => {
    const trimmed = value.trim();
    if (!trimmed) return;
    // The answer closes the editor only while it still holds what was sent: text typed meanwhile stays for the next Save.
    const editor = { holds: () => field.read().trim() === trimmed, close: () => setEditing(false) };
    await busy.run('save', () => ctx.saveCardFields({ title: trimmed }, editor));
  };
  const change = (value: string) => {
    if (/[\r\n]/.test(value)) {
      const flat = value.replace(/[\r\n]+/g, '');
      field.write(flat);
      void save(flat);
    } else field.onChangeText(value);
  };
  const open = () => {
    setOpenedWith(shown);
    field.write(shown);
    setEditing(true);
  };
  return {
    editing, openedWith, field, shown, shownRef, onText, change, save: () => field.settled().then(save), saving: busy.isBusy('save'), open,
    cancel: () => setEditing(false),
  };
}

export type TitleEditor = ReturnType<typeof useTitleEditor>;

export function TitleSection({ ctx, editor }: { ctx: SheetCtx; editor: TitleEditor }) {
  const { colors: c, readOnly } = ctx;
  if (editor.editing) return <TitleField ctx={ctx} editor={editor} />;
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

/** The open editor: it alone renders when its text comes to differ from the title, or back. */
function TitleField({ ctx, editor }: { ctx: SheetCtx; editor: TitleEditor }) {
  const { colors: c, t } = ctx;
  const [changed, setChanged] = useState(false);
  const { onText, shownRef } = editor;
  useLayoutEffect(() => {
    onText.current = (value) => setChanged(value.trim() !== shownRef.current.trim());
    return () => {
      onText.current = undefined;
    };
  }, [onText, shownRef]);
  useUnsentText(ctx, changed);
  return (
    <View style={{ marginBottom: 14 }}>
      <TextInput
        autoFocus
        multiline
        ref={editor.field.ref}
        defaultValue={editor.openedWith}
        onChangeText={editor.change}
        style={[styles.field, { borderColor: c.brand, color: c.text }]}
        accessibilityLabel={t('a11y.titleField')}
        testID="title-field"
      />
      <FormButtons style={styles.buttons} confirmLabel={t('common.save')} busy={editor.saving} onConfirm={() => void editor.save()} onCancel={editor.cancel} />
    </View>
  );
}

const styles = StyleSheet.create({
  title: { fontSize: 24, fontWeight: '700', letterSpacing: -0.6, lineHeight: 30, marginBottom: 14 },
  field: { fontSize: 22, fontWeight: '600', borderWidth: 1.5, borderRadius: 10, padding: 12, lineHeight: 28 },
  buttons: { marginTop: 10 },
});
