// The card's description: Markdown in reading, and the editor with its Markdown toolbar.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { MaterialCommunityIcons } from '@expo/vector-icons';
import { Platform, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { applyToolbar, TOOLBAR_BUTTONS, type Selection } from '../../lib/board/markdownToolbar';
import { useFieldText } from '../../lib/fieldText';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { escapeAsks, useUnsentText } from './unsentText';
import { selectingText } from './desktop';
import FormButtons from './FormButtons';
import { SheetButton } from './SheetButton';
import { useBusy } from './useBusy';
import { MarkdownView, pressOnLink } from './MarkdownView';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { useStt } from './useStt';

export function useDescriptionEditor(ctx: SheetCtx) {
  const [editing, setEditing] = useState(false);
  // The text lives in the field; the sheet renders again only when "blank" flips. Whether the text
  // differs from the one it started from is kept in the field's own component, which alone renders then.
  const [openedWith, setOpenedWith] = useState('');
  const [blank, setBlank] = useState(true);
  // The text the editor started from: what the user saw, the loaded detail's or else the tile's.
  const start = useRef('');
  const lastSelection = useRef<Selection>({ start: 0, end: 0 });
  const [pendingSelection, setPendingSelection] = useState<Selection | undefined>(undefined);
  const onText = useRef<((value: string) => void) | undefined>(undefined);
  const field = useFieldText((value) => {
    onText.current?.(value);
    setBlank(value.trim() === '');
  });
  const busy = useBusy();
  useStt();
  useKeyboardLayer(editing, escapeAsks(ctx, () => field.read().trim() !== start.current.trim(), () => setEditing(false)));

  const known = knownDescription(ctx);
  const open = () => {
    // Until the description is known, no editor: a save from an empty one would replace a text never seen.
    if (known === null) return;
    start.current = known;
    setOpenedWith(known);
    field.write(known);
    lastSelection.current = { start: 0, end: 0 };
    setPendingSelection(undefined);
    setEditing(true);
  };
  const save = () =>
    busy.run('save', async () => {
      const sent = (await field.settled()).trim();
      // Closed only while the field still holds what was sent.
      await ctx.saveCardFields({ description: sent }, { holds: () => field.read().trim() === sent, close: () => setEditing(false) });
    });
  const toolbarPress = (index: number) => {
    const edit = applyToolbar(TOOLBAR_BUTTONS[index], field.read(), lastSelection.current);
    field.write(edit.text);
    lastSelection.current = edit.selection;
    setPendingSelection(edit.selection);
    requestAnimationFrame(() => field.ref.current?.focus());
  };
  const selectionChanged = (s: Selection) => {
    lastSelection.current = s;
    if (pendingSelection) setPendingSelection(undefined);
  };
  return {
    known, editing, openedWith, blank, read: field.read, setText: field.write, field, start, onText, pendingSelection, selectionChanged, open,
    save, saving: busy.isBusy('save'), cancel: () => setEditing(false), toolbarPress,
  };
}

export type DescriptionEditor = ReturnType<typeof useDescriptionEditor>;

/** The description as the sheet knows it: the detail's once loaded, else the tile's; null when neither has one. */
export function knownDescription(ctx: Pick<SheetCtx, 'detail' | 'card'>): string | null {
  if (ctx.detail) return ctx.detail.description ?? '';
  return ctx.card.description === undefined ? null : ctx.card.description ?? '';
}

/** `aiButton` is drawn after Cancel in the editor's button row (the AI improvement). */
export function DescriptionSection({ ctx, editor, aiButton }: { ctx: SheetCtx; editor: DescriptionEditor; aiButton?: ReactNode }) {
  const { colors: c, t, readOnly } = ctx;
  const description = editor.known ?? '';
  return (
    <>
      <Text style={[sectionLabel, { color: c.textMuted, marginTop: 6 }]}>{t('cardDetail.descriptionLabel')}</Text>
      {editor.editing ? (
        <DescriptionField ctx={ctx} editor={editor} aiButton={aiButton} />
      ) : (
        <Pressable
          disabled={readOnly || editor.known === null}
          onPress={(e) => {
            if (pressOnLink((e?.nativeEvent as any)?.target)) return;
            if (selectingText((e as any)?.currentTarget ?? (e?.nativeEvent as any)?.target)) return;
            editor.open();
          }}
          accessibilityHint={readOnly || editor.known === null ? undefined : 'Tap to edit description'}
          // A button, unless its text holds links: a control inside a button is not heard as one.
          accessibilityRole={description && /\]\(|https?:\/\/|www\./.test(description) ? undefined : 'button'}
          role={description && /\]\(|https?:\/\/|www\./.test(description) ? 'group' : undefined}
          testID="description-box"
        >
          {description ? (
            <View style={[styles.box, { backgroundColor: c.surfaceAlt, borderColor: c.divider }]}>
              {Platform.OS === 'web' ? (
                <MarkdownView text={description} colors={c} serverUrl={ctx.serverUrl} />
              ) : (
                <Text style={{ color: c.text, fontSize: 13, lineHeight: 19 }}>{description}</Text>
              )}
            </View>
          ) : editor.known === null ? null : (
            <Text style={{ color: c.textDim, fontStyle: 'italic', fontSize: 13, marginTop: 10 }}>{t('cardDetail.descriptionEmpty')}</Text>
          )}
        </Pressable>
      )}
    </>
  );
}

/** The open editor: it alone renders when its text comes to differ from the one it started from, or back. */
function DescriptionField({ ctx, editor, aiButton }: { ctx: SheetCtx; editor: DescriptionEditor; aiButton?: ReactNode }) {
  const { colors: c, t } = ctx;
  const [changed, setChanged] = useState(false);
  const { onText, start } = editor;
  useLayoutEffect(() => {
    onText.current = (value) => setChanged(value.trim() !== start.current.trim());
    return () => {
      onText.current = undefined;
    };
  }, [onText, start]);
  useUnsentText(ctx, changed);
  return (
    <View style={{ marginTop: 10 }}>
      <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={{ gap: 6 }} keyboardShouldPersistTaps="always">
        {TOOLBAR_BUTTONS.map((b, i) => (
          <SheetButton
            key={b.id}
            onPress={() => editor.toolbarPress(i)}
            label={t(b.nameKey)}
            style={[styles.tool, { borderColor: c.border, backgroundColor: c.surfaceAlt }]}
          >
            <MaterialCommunityIcons name={b.glyph as any} size={16} color={c.textMuted} />
          </SheetButton>
        ))}
      </ScrollView>
      <TextInput
        ref={editor.field.ref}
        autoFocus
        multiline
        defaultValue={editor.openedWith}
        onChangeText={editor.field.onChangeText}
        selection={editor.pendingSelection}
        onSelectionChange={(e) => editor.selectionChanged(e.nativeEvent.selection)}
        placeholder={t('cardDetail.descriptionPlaceholder')}
        placeholderTextColor={c.placeholder}
        style={[styles.field, { borderColor: c.brand, color: c.text }]}
        accessibilityLabel={t('cardDetail.descriptionLabel')}
        testID="description-field"
      />
      <View style={styles.buttonRow}>
        <FormButtons confirmLabel={t('common.save')} busy={editor.saving} onConfirm={() => void editor.save()} onCancel={editor.cancel} />
        {aiButton}
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  tool: { borderWidth: 1, borderRadius: 6, paddingHorizontal: 10, paddingVertical: 5 },
  field: { fontSize: 15, lineHeight: 22, borderWidth: 1.5, borderRadius: 10, padding: 12, minHeight: 80, textAlignVertical: 'top', marginTop: 10 },
  box: { borderRadius: 10, padding: 14, paddingTop: 12, borderWidth: 1, marginTop: 10 },
  buttonRow: { flexDirection: 'row', alignItems: 'center', gap: 8, marginTop: 10 },
});
