// The card's checklists: progress, items, inline edit, the add-item row that stays open for the
// next item, and the new-checklist form. Item-set and done-state changes report the counts.
import { useRef, useState, type ReactNode } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { confirmAsync } from '../../lib/dialogs';
import { showToast } from '../../lib/toast';
import { cardEndpoints, type CardDetailRecord, type Checklist, type ChecklistItem } from '../../lib/records';
import { checklistCounts, checklistOps, progressPercent } from '../../lib/board/checklists';
import { sectionLabel, type SheetCtx } from './sheetContext';
import FormButtons from './FormButtons';

/** Reports the checklist counts of `next` (the detail just changed) to the host. */
export function reportChecklistCounts(ctx: Pick<SheetCtx, 'onCardUpdated'>, next: CardDetailRecord | null): void {
  if (next) ctx.onCardUpdated({ id: next.id, ...checklistCounts(next.checklists) });
}

/** The checklists' form state and operations; each operation needs a loaded detail. */
export function useChecklists(ctx: SheetCtx) {
  const { t } = ctx;
  const ep = cardEndpoints(ctx.api);
  const [formOpen, setFormOpen] = useState(false);
  const [addRowFor, setAddRowFor] = useState<string | null>(null);
  const ui = { formOpen, setFormOpen, addRowFor, setAddRowFor };
  const [title, setTitle] = useState('');
  const [itemText, setItemText] = useState('');
  const submitting = useRef(false);
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const addField = useRef<TextInput>(null);

  const createChecklist = async () => {
    const trimmed = title.trim();
    if (!trimmed || !ctx.detail) return;
    try {
      const created = await ep.createChecklist(ctx.detail.id, trimmed);
      if (!created) return;
      ctx.updateDetail((d) => checklistOps.addChecklist(d, created));
      setTitle('');
      ui.setFormOpen(false);
    } catch {
      // Toast shown by the call function.
    }
  };

  const deleteChecklist = async (cl: Checklist) => {
    if (!ctx.detail) return;
    if (!(await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteChecklistMsg'), { confirmLabel: t('common.delete') }))) return;
    try {
      await ep.deleteChecklist(cl.id);
      reportChecklistCounts(ctx, ctx.updateDetail((d) => checklistOps.removeChecklist(d, cl.id)));
    } catch {
      // Nothing changes.
    }
  };

  const addItem = async (checklistId: string) => {
    const trimmed = itemText.trim();
    if (!trimmed || !ctx.detail) {
      submitting.current = false;
      return;
    }
    submitting.current = true;
    try {
      const item = await ep.addItem(checklistId, trimmed);
      if (item) {
        reportChecklistCounts(ctx, ctx.updateDetail((d) => checklistOps.addItem(d, checklistId, item)));
        setItemText('');
        requestAnimationFrame(() => addField.current?.focus());
      }
    } catch {
      // The text stays for another try.
    } finally {
      submitting.current = false;
    }
  };

  const toggleItem = async (item: ChecklistItem) => {
    if (!ctx.detail) return;
    try {
      const answer = await ep.setItemDone(item.id, item.is_done ? 0 : 1);
      const isDone = answer && typeof answer.is_done === 'number' ? answer.is_done : item.is_done ? 0 : 1;
      reportChecklistCounts(ctx, ctx.updateDetail((d) => checklistOps.patchItem(d, item.id, { is_done: isDone })));
    } catch {
      // Nothing changes.
    }
  };

  const saveItemText = async () => {
    if (!editing || !ctx.detail) return;
    const trimmed = editing.text.trim();
    if (!trimmed) return;
    try {
      const answer = await ep.setItemText(editing.id, trimmed);
      const text = answer && typeof answer.text === 'string' ? answer.text : trimmed;
      ctx.updateDetail((d) => checklistOps.patchItem(d, editing.id, { text }));
      setEditing(null);
    } catch {
      showToast(t('cardDetail.saveFailed'));
    }
  };

  const deleteItem = async (item: ChecklistItem) => {
    if (!ctx.detail) return;
    if (!(await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteItemMsg'), { confirmLabel: t('common.delete') }))) return;
    try {
      await ep.deleteItem(item.id);
      reportChecklistCounts(ctx, ctx.updateDetail((d) => checklistOps.removeItem(d, item.id)));
    } catch {
      // Nothing changes.
    }
  };

  const closeAddRow = () => {
    ui.setAddRowFor(null);
    setItemText('');
  };

  return {
    title, setTitle, itemText, setItemText, submitting, editing, setEditing, addField, ui,
    createChecklist, deleteChecklist, addItem, toggleItem, saveItemText, deleteItem, closeAddRow,
  };
}

/** `aiButton` stands beside "+ Checklist" (the AI checklist). */
export function ChecklistsSection({ ctx, aiButton }: { ctx: SheetCtx; aiButton?: ReactNode }) {
  const { colors: c, t, readOnly } = ctx;
  const {
    title, setTitle, itemText, setItemText, submitting, editing, setEditing, addField, ui,
    createChecklist, deleteChecklist, addItem, toggleItem, saveItemText, deleteItem, closeAddRow,
  } = useChecklists(ctx);
  const checklists = ctx.detail?.checklists ?? [];
  return (
    <View testID="card-checklists">
      {checklists.map((cl) => {
        const done = cl.items.filter((i) => i.is_done).length;
        const total = cl.items.length;
        return (
          <View key={cl.id} style={[styles.section, { borderTopColor: c.divider }]} testID={'checklist-' + cl.id}>
            <View style={styles.head}>
              <Text style={[sectionLabel, { color: c.textMuted, flex: 1 }]}>{cl.title.toUpperCase()}</Text>
              <Text style={{ fontSize: 11, fontWeight: '600', color: c.textMuted }} testID="checklist-progress">
                {done}/{total}
              </Text>
              {!readOnly && (
                <Pressable onPress={() => void deleteChecklist(cl)} accessibilityRole="button" accessibilityLabel={'Delete checklist ' + cl.title}>
                  <Text style={{ fontSize: 14, color: c.textDim, marginLeft: 10 }}>x</Text>
                </Pressable>
              )}
            </View>
            <View style={[styles.track, { backgroundColor: c.border }]}>
              <View style={[styles.fill, { backgroundColor: c.brand, width: `${progressPercent(done, total)}%` }]} testID="checklist-bar" />
            </View>
            {cl.items.map((item) => (
              <View key={item.id} style={styles.item}>
                <Pressable
                  disabled={readOnly}
                  onPress={() => void toggleItem(item)}
                  accessibilityRole="checkbox"
                  aria-checked={!!item.is_done}
                  accessibilityLabel={item.text}
                  style={[styles.box, { borderColor: item.is_done ? c.brand : c.textDim, backgroundColor: item.is_done ? c.brand : 'transparent' }]}
                >
                  {!!item.is_done && <Ionicons name="checkmark" size={13} color="#fff" />}
                </Pressable>
                {editing?.id === item.id ? (
                  <View style={styles.editRow}>
                    <TextInput
                      autoFocus
                      multiline
                      value={editing.text}
                      onChangeText={(text) => setEditing({ id: item.id, text })}
                      style={[styles.itemText, styles.editField, { color: c.text, borderBottomColor: c.brand }]}
                    />
                    <Pressable onPress={() => void saveItemText()} accessibilityRole="button" accessibilityLabel={t('common.save')}>
                      <Ionicons name="checkmark" size={18} color={c.brand} />
                    </Pressable>
                    <Pressable onPress={() => setEditing(null)} accessibilityRole="button" accessibilityLabel={t('common.cancel')}>
                      <Ionicons name="close" size={18} color={c.textDim} />
                    </Pressable>
                  </View>
                ) : (
                  <Pressable style={{ flex: 1 }} disabled={readOnly} onPress={() => setEditing({ id: item.id, text: item.text })}>
                    <Text style={[styles.itemText, { color: item.is_done ? c.textDim : c.text }, !!item.is_done && { textDecorationLine: 'line-through' }]}>
                      {item.text}
                    </Text>
                  </Pressable>
                )}
                {!readOnly && editing?.id !== item.id && (
                  <Pressable onPress={() => void deleteItem(item)} accessibilityRole="button" accessibilityLabel={'Delete ' + item.text}>
                    <Text style={{ fontSize: 14, color: c.textDim }}>x</Text>
                  </Pressable>
                )}
              </View>
            ))}
            {ui.addRowFor === cl.id ? (
              <View style={styles.addRow}>
                <TextInput
                  ref={addField}
                  autoFocus
                  value={itemText}
                  onChangeText={setItemText}
                  placeholder={t('cardDetail.newElementPlaceholder')}
                  placeholderTextColor={c.placeholder}
                  returnKeyType="done"
                  blurOnSubmit={false}
                  onSubmitEditing={() => void addItem(cl.id)}
                  onBlur={() => {
                    // Leaving the field closes the row, unless an item is on its way.
                    setTimeout(() => {
                      if (!submitting.current && !addField.current?.isFocused?.()) closeAddRow();
                    }, 150);
                  }}
                  style={[styles.addField, { color: c.text, borderBottomColor: c.brand }]}
                  accessibilityLabel={t('cardDetail.newElementPlaceholder')}
                />
                <Pressable
                  onPressIn={() => {
                    submitting.current = true;
                  }}
                  onPress={() => void addItem(cl.id)}
                  accessibilityRole="button"
                  style={[styles.ok, { backgroundColor: c.brand }]}>
                  <Text style={{ color: '#fff', fontWeight: '700', fontSize: 12 }}>{t('cardDetail.ok')}</Text>
                </Pressable>
                <Pressable onPress={closeAddRow} accessibilityRole="button" accessibilityLabel={t('common.cancel')}>
                  <Text style={{ fontSize: 14, color: c.textDim }}>x</Text>
                </Pressable>
              </View>
            ) : (
              !readOnly && (
                <Pressable
                  onPress={() => {
                    setItemText('');
                    ui.setAddRowFor(cl.id);
                  }}
                  accessibilityRole="button"
                  style={[styles.pill, { borderColor: c.brand }]}
                >
                  <Text style={{ fontSize: 13, fontWeight: '700', color: c.brand }}>{t('cardDetail.addElement')}</Text>
                </Pressable>
              )
            )}
          </View>
        );
      })}
      {ui.formOpen ? (
        <View style={[styles.form, { backgroundColor: c.surfaceAlt }]}>
          <TextInput
            autoFocus
            selectTextOnFocus
            value={title}
            onChangeText={setTitle}
            placeholder={t('cardDetail.checklistTitlePlaceholder')}
            placeholderTextColor={c.placeholder}
            returnKeyType="done"
            onSubmitEditing={() => void createChecklist()}
            style={[styles.titleField, { color: c.text, borderBottomColor: c.brand }]}
            accessibilityLabel={t('cardDetail.checklistTitlePlaceholder')}
          />
          <FormButtons
            confirmLabel={t('cardDetail.create')}
            onConfirm={() => void createChecklist()}
            onCancel={() => {
              ui.setFormOpen(false);
              setTitle('');
            }}
          />
        </View>
      ) : (
        !readOnly && (
          <View style={styles.addChecklistRow}>
            <Pressable
              onPress={() => {
                setTitle(t('cardDetail.checklistDefaultTitle'));
                ui.setFormOpen(true);
              }}
              accessibilityRole="button"
              style={[styles.pill, { borderColor: c.brand }]}
            >
              <Text style={{ fontSize: 13, fontWeight: '700', color: c.brand }}>{t('cardDetail.addChecklist')}</Text>
            </Pressable>
            {aiButton}
          </View>
        )
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  head: { flexDirection: 'row', alignItems: 'center', marginBottom: 10 },
  track: { height: 4, borderRadius: 2, marginBottom: 12, overflow: 'hidden' },
  fill: { height: 4, borderRadius: 2 },
  item: { flexDirection: 'row', alignItems: 'center', gap: 10, marginBottom: 8 },
  box: { width: 20, height: 20, borderRadius: 5, borderWidth: 1.5, alignItems: 'center', justifyContent: 'center' },
  itemText: { fontSize: 14, lineHeight: 20 },
  editRow: { flex: 1, flexDirection: 'row', alignItems: 'center', gap: 8 },
  editField: { flex: 1, borderBottomWidth: 1, padding: 0 },
  addRow: { flexDirection: 'row', alignItems: 'center', gap: 8, marginTop: 4 },
  addField: { flex: 1, fontSize: 14, borderBottomWidth: 1, paddingVertical: 6 },
  ok: { paddingHorizontal: 10, paddingVertical: 5, borderRadius: 6 },
  pill: { alignSelf: 'flex-start', borderWidth: 1.5, borderRadius: 16, paddingHorizontal: 14, paddingVertical: 8, marginTop: 10 },
  form: { borderRadius: 10, padding: 12, marginTop: 20 },
  titleField: { fontSize: 15, borderBottomWidth: 1.5, paddingVertical: 6, marginBottom: 10 },
  addChecklistRow: { flexDirection: 'row', gap: 8, marginTop: 10 },
});
