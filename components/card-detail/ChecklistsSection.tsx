// The card's checklists: progress, items, inline edit, the add-item row that stays open for the
// next item, and the new-checklist form. Item-set and done-state changes report the counts.
import { useRef, useState, type ReactNode } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { confirmAsync } from '../../lib/dialogs';
import type { CardDetailRecord, Checklist, ChecklistItem } from '../../lib/records';
import { checklistRoads } from '../../queries/checklists';
import { checklistCounts, checklistOps, progressPercent } from '../../lib/board/checklists';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { focusAdd, focusItem, focusList } from '../../lib/actionFocus';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { useFieldText } from '../../lib/fieldText';
import { escapeAsks, useUnsentText } from './unsentText';
import { selectingText } from './desktop';
import FormButtons from './FormButtons';
import { SheetButton } from './SheetButton';
import { useBusy } from './useBusy';
import { isCreated } from '../../queries/creates';
import { showToast } from '../../stores/toast';

const SELECTABLE = { dataSet: { selectable: '' } } as object;

/** Reports the checklist counts of `next` (the detail just changed) to the host. */
export function reportChecklistCounts(ctx: Pick<SheetCtx, 'onCardUpdated'>, next: CardDetailRecord | null): void {
  if (next) ctx.onCardUpdated({ id: next.id, ...checklistCounts(next.checklists) });
}

/** The checklists' form state and operations; each operation needs a loaded detail. */
export function useChecklists(ctx: SheetCtx) {
  const { t } = ctx;
  const roads = checklistRoads(ctx.api, ctx.cardWrites, ctx.reloadCard);
  const busy = useBusy();
  const [formOpen, setFormOpen] = useState(false);
  const [addRowFor, setAddRowFor] = useState<string | null>(null);
  const ui = { formOpen, setFormOpen, addRowFor, setAddRowFor };
  const [title, setTitle] = useState('');
  // The new item's text lives in its field: the section renders again only when "blank", or whether
  // that very text is on its way, flips.
  const [itemBlank, setItemBlank] = useState(true);
  const [, setItemSending] = useState(false);
  const itemField = useFieldText((text) => {
    setItemBlank(text.trim() === '');
    setItemSending(busy.isBusy(`add:${addRowFor}:${text.trim()}`));
  });
  const submitting = useRef(false);
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const addField = useRef<TextInput>(null);
  const defaultTitle = t('cardDetail.checklistDefaultTitle');
  const editedItem = editing ? ctx.detail?.checklists.flatMap((c) => c.items).find((i) => i.id === editing.id) : undefined;

  const titleDirty = formOpen && title.trim() !== '' && title.trim() !== defaultTitle;
  const itemDirty = addRowFor !== null && !itemBlank;
  const editDirty = !!editing && editing.text.trim() !== (editedItem?.text ?? '').trim();
  useUnsentText(ctx, titleDirty || itemDirty || editDirty);
  // Escape cancels the inline edit that was opened last (asking first when typed text would go).
  useKeyboardLayer(formOpen, escapeAsks(ctx, () => titleDirty, () => {
    setFormOpen(false);
    setTitle('');
  }));
  useKeyboardLayer(addRowFor !== null, escapeAsks(ctx, () => itemField.read().trim() !== '', () => closeAddRow()));
  useKeyboardLayer(!!editing, escapeAsks(ctx, () => editDirty, () => setEditing(null)));

  const titleRef = useRef(title);
  titleRef.current = title;
  const editingRef = useRef(editing);
  editingRef.current = editing;

  const createChecklist = () =>
    busy.run('create', async () => {
      const trimmed = title.trim();
      if (!trimmed || !ctx.detail) return;
      const made = () => {
        setTitle('');
        ui.setFormOpen(false);
      };
      const cardId = ctx.detail.id;
      await ctx.writes.press<Checklist>(
          roads.createChecklist(cardId, trimmed, () => ctx.detail?.checklists.map((c) => c.id) ?? [], {
            show: (created) => {
              if (created) ctx.updateDetail((d) => (d.checklists.some((c) => c.id === created.id) ? d : checklistOps.addChecklist(d, created)));
            },
            holds: () => titleRef.current.trim() === trimmed,
            clear: made,
          }),
        );
    });

  const deleteChecklist = (cl: Checklist) =>
    busy.run('deleteList:' + cl.id, async () => {
      if (!ctx.detail) return;
      if (!(await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteChecklistMsg'), { confirmLabel: t('common.delete') }))) return;
      await ctx.cardWrites.writeCard(roads.deleteChecklist(cl.id));
    });

  const addItem = async (checklistId: string) => {
    const trimmed = itemField.read().trim();
    if (!trimmed || !ctx.detail) {
      submitting.current = false;
      return;
    }
    submitting.current = true;
    // The same text is not sent twice while it is on its way; another text may follow at once.
    await busy.run(`add:${checklistId}:${trimmed}`, async () => {
      try {
        const r = await ctx.writes.press<ChecklistItem>(
          roads.addItem(checklistId, trimmed, () => ctx.detail?.checklists.find((c) => c.id === checklistId)?.items.map((i) => i.id) ?? [], {
            show: (item) => {
              if (!item) return;
              const next = ctx.updateDetail((d) =>
                d.checklists.find((c) => c.id === checklistId)?.items.some((i) => i.id === item.id) ? d : checklistOps.addItem(d, checklistId, item),
              );
              reportChecklistCounts(ctx, next);
            },
            // Items typed while this one was on its way stay in the field.
            holds: () => itemField.read().trim() === trimmed,
            clear: () => itemField.write(''),
          }),
        );
        if (isCreated(r)) requestAnimationFrame(() => addField.current?.focus());
      } finally {
        submitting.current = false;
      }
    });
  };

  const toggleItem = (item: ChecklistItem) =>
    busy.run('toggle:' + item.id, async () => {
      if (!ctx.detail) return;
      const want = item.is_done ? 0 : 1;
      await ctx.cardWrites.writeCard(roads.setItemDone(item.id, want));
    });

  const saveItemText = async () => {
    if (!editing || !ctx.detail) return;
    const { id } = editing;
    const trimmed = editing.text.trim();
    if (!trimmed) return;
    // The answer closes the editor only while it still holds what was sent.
    const holds = () => {
      const cur = editingRef.current;
      return !!cur && cur.id === id && cur.text.trim() === trimmed;
    };
    await busy.run('edit:' + id, async () => {
      await ctx.cardWrites.writeCard(roads.setItemText(id, trimmed, { holds, close: () => setEditing(null), onRefusal: () => showToast(t('cardDetail.saveFailed')) }));
    });
  };

  const deleteItem = (item: ChecklistItem) =>
    busy.run('deleteItem:' + item.id, async () => {
      if (!ctx.detail) return;
      if (!(await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteItemMsg'), { confirmLabel: t('common.delete') }))) return;
      await ctx.cardWrites.writeCard(roads.deleteItem(item.id));
    });

  const closeAddRow = () => {
    ui.setAddRowFor(null);
    itemField.write('');
  };

  return {
    title, setTitle, itemField, submitting, editing, setEditing, addField, ui, isBusy: busy.isBusy,
    createChecklist, deleteChecklist, addItem, toggleItem, saveItemText, deleteItem, closeAddRow,
  };
}

/** `aiButton` stands beside "+ Checklist" (the AI checklist). */
export function ChecklistsSection({ ctx, aiButton }: { ctx: SheetCtx; aiButton?: ReactNode }) {
  const { colors: c, t, readOnly } = ctx;
  const {
    title, setTitle, itemField, submitting, editing, setEditing, addField, ui, isBusy,
    createChecklist, deleteChecklist, addItem, toggleItem, saveItemText, deleteItem, closeAddRow,
  } = useChecklists(ctx);
  const checklists = ctx.detail?.checklists ?? [];
  return (
    <View testID="card-checklists" {...focusList('checklists')}>
      {checklists.map((cl) => {
        const done = cl.items.filter((i) => i.is_done).length;
        const total = cl.items.length;
        return (
          <View key={cl.id} style={[styles.section, { borderTopColor: c.divider }]} testID={'checklist-' + cl.id} {...focusItem(cl.id, 'checklist-' + cl.id)}>
            <View style={styles.head}>
              <Text style={[sectionLabel, { color: c.textMuted, flex: 1 }]}>{cl.title.toUpperCase()}</Text>
              <Text style={{ fontSize: 11, fontWeight: '600', color: c.textMuted }} testID="checklist-progress">
                {done}/{total}
              </Text>
              {!readOnly && (
                <SheetButton onPress={() => void deleteChecklist(cl)} busy={isBusy('deleteList:' + cl.id)} label={t('a11y.deleteChecklist', { title: cl.title })}>
                  <Text style={{ fontSize: 14, color: c.textDim, marginLeft: 10 }}>x</Text>
                </SheetButton>
              )}
            </View>
            <View style={[styles.track, { backgroundColor: c.border }]}>
              <View style={[styles.fill, { backgroundColor: c.brand, width: `${progressPercent(done, total)}%` }]} testID="checklist-bar" />
            </View>
            {cl.items.map((item) => (
              <View key={item.id} style={styles.item} {...focusItem(item.id)}>
                <Pressable
                  disabled={readOnly || isBusy('toggle:' + item.id)}
                  aria-busy={isBusy('toggle:' + item.id) || undefined}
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
                      onKeyPress={(e) => {
                        // One line: Enter saves (Shift+Enter still breaks the line).
                        const ev = e.nativeEvent as unknown as KeyboardEvent;
                        if (ev.key === 'Enter' && !ev.shiftKey) {
                          e.preventDefault();
                          void saveItemText();
                        }
                      }}
                      accessibilityLabel={item.text}
                      testID="item-edit-field"
                      style={[styles.itemText, styles.editField, { color: c.text, borderBottomColor: c.brand }]}
                    />
                    <SheetButton onPress={() => void saveItemText()} busy={isBusy('edit:' + item.id)} label={t('common.save')}>
                      <Ionicons name="checkmark" size={18} color={c.brand} />
                    </SheetButton>
                    <SheetButton onPress={() => setEditing(null)} label={t('common.cancel')}>
                      <Ionicons name="close" size={18} color={c.textDim} />
                    </SheetButton>
                  </View>
                ) : (
                  <Pressable
                    style={{ flex: 1 }}
                    accessibilityRole="button"
                    disabled={readOnly}
                    onPress={(e) => {
                      // Selecting the text (to copy it) does not open the editor.
                      if (!selectingText((e as any)?.currentTarget ?? (e?.nativeEvent as any)?.target)) setEditing({ id: item.id, text: item.text });
                    }}
                  >
                    <Text selectable {...SELECTABLE} style={[styles.itemText, { color: item.is_done ? c.textDim : c.text }, !!item.is_done && { textDecorationLine: 'line-through' }]}>
                      {item.text}
                    </Text>
                  </Pressable>
                )}
                {!readOnly && editing?.id !== item.id && (
                  <SheetButton onPress={() => void deleteItem(item)} busy={isBusy('deleteItem:' + item.id)} label={t('a11y.deleteNamed', { name: item.text })}>
                    <Text style={{ fontSize: 14, color: c.textDim }}>x</Text>
                  </SheetButton>
                )}
              </View>
            ))}
            {ui.addRowFor === cl.id ? (
              <View style={styles.addRow}>
                <TextInput
                  ref={(node) => {
                    addField.current = node;
                    itemField.ref.current = node;
                  }}
                  {...focusAdd('checklist-' + cl.id)}
                  autoFocus
                  onChangeText={itemField.onChangeText}
                  placeholder={t('cardDetail.newElementPlaceholder')}
                  placeholderTextColor={c.placeholder}
                  returnKeyType="done"
                  blurOnSubmit={false}
                  onSubmitEditing={() => void addItem(cl.id)}
                  onBlur={() => {
                    // Leaving the empty field closes the row, unless an item is on its way; typed text stays.
                    setTimeout(() => {
                      if (!submitting.current && !addField.current?.isFocused?.() && itemField.read().trim() === '') closeAddRow();
                    }, 150);
                  }}
                  style={[styles.addField, { color: c.text, borderBottomColor: c.brand }]}
                  accessibilityLabel={t('cardDetail.newElementPlaceholder')}
                />
                <Pressable
                  onPressIn={() => {
                    submitting.current = true;
                  }}
                  onPress={() => void itemField.settled().then(() => addItem(cl.id))}
                  disabled={isBusy(`add:${cl.id}:${itemField.read().trim()}`)}
                  aria-busy={isBusy(`add:${cl.id}:${itemField.read().trim()}`) || undefined}
                  accessibilityRole="button"
                  style={[styles.ok, { backgroundColor: c.brand }]}>
                  <Text style={{ color: '#fff', fontWeight: '700', fontSize: 12 }}>{t('cardDetail.ok')}</Text>
                </Pressable>
                <SheetButton onPress={closeAddRow} label={t('common.cancel')}>
                  <Text style={{ fontSize: 14, color: c.textDim }}>x</Text>
                </SheetButton>
              </View>
            ) : (
              !readOnly && (
                <Pressable
                  onPress={() => {
                    itemField.write('');
                    ui.setAddRowFor(cl.id);
                  }}
                  accessibilityRole="button"
                  style={[styles.pill, { borderColor: c.brand }]}
                  {...focusAdd('checklist-' + cl.id)}
                >
                  <Text style={{ fontSize: 13, fontWeight: '700', color: c.brandText }}>{t('cardDetail.addElement')}</Text>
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
            busy={isBusy('create')}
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
              {...focusAdd('checklists')}
            >
              <Text style={{ fontSize: 13, fontWeight: '700', color: c.brandText }}>{t('cardDetail.addChecklist')}</Text>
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
