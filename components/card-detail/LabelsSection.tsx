// Labels of the card: the chips row, and the project's labels sheet with the new-label form.
import { useRef, useState, type ReactNode } from 'react';
import { Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { sortLabels, type Label } from '../../lib/records';
import { createLabelRoad } from '../../queries/labels';
import { cardLabelRoad } from '../../queries/cardDetail';
import { focusAdd, focusItem, focusList } from '../../lib/actionFocus';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { textOnTint } from '../../lib/theme';
import { escapeAsks, useUnsentText } from './unsentText';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import type { SheetCtx } from './sheetContext';
import FormButtons from './FormButtons';
import { SheetButton } from './SheetButton';
import { useBusy, type Busy } from './useBusy';

export const LABEL_COLORS = [
  '#ef4444', '#f97316', '#eab308', '#22c55e', '#14b8a6', '#06b6d4',
  '#3b82f6', '#6366f1', '#a855f7', '#ec4899', '#64748b', '#A00000',
] as const;
export const DEFAULT_LABEL_COLOR = '#6366f1';

/** Label operations over the sheet's state; each needs a loaded detail. */
export function labelOps(ctx: SheetCtx) {
  /** Puts a label on the card; a refusal or a failure is passed on; an answer lost on the way is read back. */
  const addCardLabel = async (label: Label) => {
    const d = ctx.detail;
    if (!d) return;
    if (d.labels.some((l) => l.id === label.id)) return;
    await ctx.cardWrites.writeCard(cardLabelRoad(ctx.cardWrites, d.id, label, true));
  };
  const toggleCardLabel = async (label: Label) => {
    const d = ctx.detail;
    if (!d) return;
    const has = d.labels.some((l) => l.id === label.id);
    await ctx.cardWrites.writeCard(cardLabelRoad(ctx.cardWrites, d.id, label, !has));
  };
  return { addCardLabel, toggleCardLabel };
}

/** The labels' sheet state and operations; a label being toggled is busy in the row and the sheet alike. */
export function useLabels(ctx: SheetCtx) {
  const [sheetOpen, setSheetOpen] = useState(false);
  const busy = useBusy();
  const ops = labelOps(ctx);
  const toggle = (label: Label) => busy.run('label:' + label.id, () => ops.toggleCardLabel(label));
  return { sheetOpen, setSheetOpen, busy, toggle, addCardLabel: ops.addCardLabel };
}

/** The labels row and its sheet; `aiButton` ends the row (the AI label suggestion). */
export function LabelsSection({ ctx, aiButton }: { ctx: SheetCtx; aiButton?: ReactNode }) {
  const labels = useLabels(ctx);
  return (
    <>
      <LabelsRow ctx={ctx} labels={labels} aiButton={aiButton} />
      <LabelsSheet ctx={ctx} labels={labels} />
    </>
  );
}

type Labels = ReturnType<typeof useLabels>;

export function LabelsRow({ ctx, labels: state, aiButton }: { ctx: SheetCtx; labels: Labels; aiButton?: ReactNode }) {
  const { colors: c, t, readOnly } = ctx;
  const labels = sortLabels(ctx.detail?.labels ?? []);
  const onOpenSheet = () => state.setSheetOpen(true);
  return (
    <View style={styles.row} testID="card-labels" {...focusList('card-labels')}>
      {labels.map((l) => (
        <Pressable
          key={l.id}
          {...focusItem(l.id)}
          disabled={readOnly || state.busy.isBusy('label:' + l.id)}
          aria-busy={state.busy.isBusy('label:' + l.id) || undefined}
          onPress={() => void state.toggle(l)}
          accessibilityRole={readOnly ? 'text' : 'button'}
          accessibilityLabel={readOnly ? l.name : t('a11y.removeLabel', { name: l.name })}
          style={[styles.chip, { backgroundColor: l.color + '22', borderColor: l.color + '55' }]}
        >
          <Text style={[styles.chipText, { color: textOnTint(l.color, c) }]}>{l.name}</Text>
          {!readOnly && <Text aria-hidden style={{ color: textOnTint(l.color, c), fontSize: 11, fontWeight: '600' }}>x</Text>}
        </Pressable>
      ))}
      {!readOnly && (
        <Pressable onPress={onOpenSheet} accessibilityRole="button" accessibilityLabel={t('a11y.addLabel')} style={[styles.addChip, { borderColor: c.textDim }]} {...focusAdd('card-labels')}>
          <Text style={{ fontSize: 11, fontWeight: '600', color: c.textMuted }}>{t('cardDetail.addLabel')}</Text>
        </Pressable>
      )}
      {aiButton}
    </View>
  );
}

/** The new-label form: creates the label in the project and puts it on the card at once. */
export function useNewLabelForm(ctx: SheetCtx, addCardLabel: (label: Label) => Promise<void>, busy: Busy) {
  const [formOpen, setFormOpen] = useState(false);
  const [name, setName] = useState('');
  const [color, setColor] = useState<string>(DEFAULT_LABEL_COLOR);
  const dirty = formOpen && name.trim() !== '';
  useUnsentText(ctx, dirty);
  useKeyboardLayer(formOpen, escapeAsks(ctx, () => dirty, () => {
    setFormOpen(false);
    setName('');
  }));

  const formRef = useRef({ name, color });
  formRef.current = { name, color };
  const create = () =>
    busy.run('create', async () => {
      const trimmed = name.trim();
      if (!trimmed || !ctx.detail) return;
      const sentColor = color;
      await ctx.writes.press<Label>({
          ...createLabelRoad(ctx.api, ctx.projectId, trimmed, sentColor),
          list: ctx.reloadProjectLabels,
          known: () => ctx.projectLabels.map((l) => l.id),
          show: (label) => {
            ctx.setProjectLabels((labels) => (labels.some((l) => l.id === label.id) ? labels : [...labels, label]));
            void addCardLabel(label).catch(() => undefined);
          },
          holds: () => formRef.current.name.trim() === trimmed && formRef.current.color === sentColor,
          clear: () => {
            setName('');
            setColor(DEFAULT_LABEL_COLOR);
            setFormOpen(false);
          },
        });
    });
  return { formOpen, setFormOpen, name, setName, color, setColor, create, creating: busy.isBusy('create') };
}

export function LabelsSheet({ ctx, labels: state }: { ctx: SheetCtx; labels: Labels }) {
  const { colors: c, t } = ctx;
  const form = useNewLabelForm(ctx, state.addCardLabel, state.busy);
  const { formOpen, setFormOpen, name, setName, color, setColor, create } = form;
  const onCard = new Set((ctx.detail?.labels ?? []).map((l) => l.id));
  const visible = state.sheetOpen;

  // The backdrop, a swipe or Escape: a typed label name is not dropped without the sheet's question.
  const close = escapeAsks(ctx, () => formOpen && name.trim() !== '', () => {
    setFormOpen(false);
    state.setSheetOpen(false);
  });

  return (
    <BottomSheet visible={visible} title={t('cardDetail.projectLabelsTitle')} onClose={close} tall transparentBackdrop bottomInset={ctx.bottomInset} testID="labels-sheet">
      {ctx.projectLabels.length === 0 && !formOpen && <Text style={{ color: c.textMuted, fontSize: 14, paddingVertical: 8 }}>{t('cardDetail.noLabels')}</Text>}
      <View {...focusList('labels-sheet')}>
        {ctx.projectLabels.map((l) => (
          <SheetRow key={l.id} itemKey={l.id} onPress={() => void state.toggle(l)} busy={state.busy.isBusy('label:' + l.id)} label={l.name} checked={onCard.has(l.id)}>
            <View style={[styles.dot, { backgroundColor: l.color }]} />
            <Text style={[rowText, { color: c.text }]}>{l.name}</Text>
            {onCard.has(l.id) && <Text aria-hidden style={{ color: l.color, fontSize: 16, fontWeight: '700' }}>v</Text>}
          </SheetRow>
        ))}
      </View>
      {!formOpen ? (
        <SheetRow onPress={() => setFormOpen(true)}>
          <Text style={[rowText, { color: c.brandText, fontWeight: '700' }]}>{t('cardDetail.newLabel')}</Text>
        </SheetRow>
      ) : (
        <View style={[styles.form, { borderTopColor: c.divider }]}>
          <TextInput
            autoFocus
            value={name}
            onChangeText={setName}
            placeholder={t('cardDetail.labelNamePlaceholder')}
            placeholderTextColor={c.placeholder}
            returnKeyType="done"
            onSubmitEditing={() => void create()}
            style={[styles.nameField, { borderColor: c.brand, color: c.text }]}
          />
          <View style={styles.colors}>
            {LABEL_COLORS.map((col) => (
              <SheetButton
                key={col}
                onPress={() => setColor(col)}
                label={col}
                aria-pressed={col === color}
                style={[styles.colorDot, { backgroundColor: col }, col === color && { borderWidth: 3, borderColor: c.text }]}
              />
            ))}
          </View>
          <FormButtons
            confirmLabel={t('cardDetail.create')}
            busy={form.creating}
            onConfirm={() => void create()}
            onCancel={() => {
              setFormOpen(false);
              setName('');
            }}
          />
        </View>
      )}
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', flexWrap: 'wrap', gap: 6, marginBottom: 14 },
  chip: { flexDirection: 'row', alignItems: 'center', gap: 4, borderRadius: 8, borderWidth: 1, paddingHorizontal: 8, paddingVertical: 4 },
  chipText: { fontSize: 11, fontWeight: '700', letterSpacing: 0.4 },
  addChip: { borderRadius: 8, borderWidth: 1, borderStyle: 'dashed', paddingHorizontal: 8, paddingVertical: 4 },
  dot: { width: 12, height: 12, borderRadius: 6 },
  form: { paddingVertical: 14, borderTopWidth: 1 },
  nameField: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 9, marginBottom: 12 },
  colors: { flexDirection: 'row', flexWrap: 'wrap', gap: 8, marginBottom: 12 },
  colorDot: { width: 28, height: 28, borderRadius: 14 },
});
