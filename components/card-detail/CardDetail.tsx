// The card sheet: loads one card and its project context, saves every edit at once and reports
// the changes to its host (board, calendar, search), which owns the opening animation.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Ionicons, MaterialCommunityIcons } from '@expo/vector-icons';
import {
  ActivityIndicator,
  Animated,
  Platform,
  Pressable,
  ScrollView,
  StyleSheet,
  Text,
  TextInput,
  View,
} from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { makeApi } from '../../lib/api';
import { bandeauLectureSeule, estProprietaireDuProjet, garderLectureSeule } from '../../lib/cotisation';
import { confirmAsync, notify } from '../../lib/dialogs';
import { PUBLIC_WEB } from '../../lib/settings';
import { useColors } from '../../lib/theme';
import FormButtons from './FormButtons';
import { showToast } from '../../lib/toast';
import { useAuthStore } from '../../stores/auth';
import ReadOnlyBanner from '../ReadOnlyBanner';
import {
  asList,
  cardEndpoints,
  firstColumnOfType,
  paths,
  shownColumnName,
  sortLabels,
  type Activity,
  type Card,
  type CardDetailRecord,
  type CardUpdate,
  type Column,
  type Comment,
  type Label,
  type Project,
  type ProjectMember,
} from '../../lib/records';
import { moveTargets } from '../../lib/board/columns';
import { formatDueLong, formatDueShort, isOverdue } from '../../lib/board/due';
import { applyToolbar, TOOLBAR_BUTTONS, type Selection } from '../../lib/board/markdownToolbar';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import { CalendarPicker } from './CalendarPicker';
import { ChecklistsSection } from './ChecklistsSection';
import { LabelsRow, LabelsSheet } from './LabelsSection';
import { MarkdownView, pressOnLink } from './MarkdownView';
import { MembersSection, MembersSheet } from './MembersSection';
import { SheetStopwatchBadge, pillStyle, useSheetStopwatch } from './SheetStopwatch';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { useStt } from './useStt';
import { AttachmentsSection, CoverImage } from './AttachmentsSection';
import { CommentsSection } from './CommentsSection';
import { ActivitySection } from './ActivitySection';

export interface CardDetailProps {
  card: Card | null;
  expandAnim: Animated.Value;
  token: string;
  serverUrl: string;
  projectId: string;
  insets: { top: number; bottom: number; left?: number; right?: number };
  onClose: () => void;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  onCardDeleted: (cardId: string) => void;
  onNeedRefetch: () => void;
}

/** The error's text form for the notices: its name, a colon, a blank and its message. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return String(e);
}

/** The public link of a card, the one the card link route opens. */
export function publicCardLink(cardId: string): string {
  return `${PUBLIC_WEB}/card/${encodeURIComponent(cardId)}`;
}

async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Older web views: a hidden field and the copy command.
    if (typeof document === 'undefined') return;
    const field = document.createElement('textarea');
    field.value = text;
    document.body.appendChild(field);
    field.select();
    try {
      document.execCommand('copy');
    } finally {
      field.remove();
    }
  }
}

export function CardDetail(props: CardDetailProps) {
  const { card, expandAnim, token, serverUrl, projectId, insets, onClose, onCardUpdated, onCardDeleted, onNeedRefetch } = props;
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const userId = useAuthStore((s) => s.user?.id ?? null);

  const [detail, setDetail] = useState<CardDetailRecord | null>(null);
  const detailRef = useRef<CardDetailRecord | null>(null);
  const [comments, setComments] = useState<Comment[]>([]);
  const [activities, setActivities] = useState<Activity[]>([]);
  const [projectLabels, setProjectLabels] = useState<Label[]>([]);
  const [projectMembers, setProjectMembers] = useState<ProjectMember[]>([]);
  const [projectColumns, setProjectColumns] = useState<Column[]>([]);
  const [readOnly, setReadOnly] = useState(false);
  const [owner, setOwner] = useState(false);
  const [loading, setLoading] = useState(false);

  const [titleEditing, setTitleEditing] = useState(false);
  const [titleText, setTitleText] = useState('');
  const [descEditing, setDescEditing] = useState(false);
  const [descText, setDescText] = useState('');
  const lastSelection = useRef<Selection>({ start: 0, end: 0 });
  const [pendingSelection, setPendingSelection] = useState<Selection | undefined>(undefined);
  const descField = useRef<TextInput>(null);

  const [labelsSheet, setLabelsSheet] = useState(false);
  const [membersSheet, setMembersSheet] = useState(false);
  const [moveSheet, setMoveSheet] = useState(false);
  const [dueSheet, setDueSheet] = useState(false);
  const [checklistFormOpen, setChecklistFormOpen] = useState(false);
  const [addRowFor, setAddRowFor] = useState<string | null>(null);

  const sw = useSheetStopwatch();
  useStt();

  const cardId = card?.id ?? null;
  const shownId = useRef<string | null>(null);

  const api = useMemo(() => {
    const base = makeApi(serverUrl, token || null);
    return readOnly ? garderLectureSeule(base, () => showToast(t('cotisation.refusProjetPartage'))) : base;
  }, [serverUrl, token, readOnly, t]);
  const apiRef = useRef(api);
  apiRef.current = api;

  const updateDetail = useCallback((change: (d: CardDetailRecord) => CardDetailRecord) => {
    const cur = detailRef.current;
    if (!cur) return null;
    const next = change(cur);
    detailRef.current = next;
    setDetail(next);
    return next;
  }, []);

  // Loading: once per card id. Answers for a card that is no longer shown are dropped.
  useEffect(() => {
    shownId.current = cardId;
    detailRef.current = null;
    setDetail(null);
    setComments([]);
    setActivities([]);
    setTitleEditing(false);
    setDescEditing(false);
    setChecklistFormOpen(false);
    setAddRowFor(null);
    setLabelsSheet(false);
    setMembersSheet(false);
    setMoveSheet(false);
    setDueSheet(false);
    sw.stopTicker();
    sw.setSeconds(0);
    if (!cardId) return;
    const base = makeApi(serverUrl, token || null);
    const ep = cardEndpoints(base);

    const loadCard = async () => {
      setLoading(true);
      try {
        const [d, cm, ac] = await Promise.all([ep.card(cardId), base('GET', paths.cardComments(cardId)), base('GET', paths.cardActivities(cardId))]);
        if (shownId.current !== cardId || !d) return;
        const full: CardDetailRecord = {
          ...d,
          labels: asList<Label>(d.labels),
          members: asList(d.members),
          checklists: asList(d.checklists).map((x: any) => ({ ...x, items: asList(x?.items) })),
        };
        detailRef.current = full;
        setDetail(full);
        setComments(asList<Comment>(cm));
        setActivities(asList<Activity>(ac));
        if (full.stopwatch_started_at) sw.startStopwatchTicker(full.stopwatch_total ?? 0, full.stopwatch_started_at);
        else {
          sw.stopTicker();
          sw.setSeconds(full.stopwatch_total ?? 0);
        }
      } catch {
        // The call function has shown its toast; the summary stays on screen.
      } finally {
        if (shownId.current === cardId) setLoading(false);
      }
    };
    const loadProjectContext = async () => {
      if (!projectId) return;
      try {
        const [labels, project] = await Promise.all([
          base('GET', paths.projectLabels(projectId)),
          base<Project>('GET', paths.project(projectId)),
        ]);
        if (shownId.current !== cardId) return;
        const members = asList<ProjectMember>(project?.members);
        setProjectLabels(sortLabels(asList<Label>(labels)));
        setProjectMembers(members);
        setProjectColumns(asList<Column>(project?.columns));
        setReadOnly(project?.read_only === true);
        setOwner(estProprietaireDuProjet(members, userId));
      } catch {
        // Nothing changes.
      }
    };
    void loadCard();
    void loadProjectContext();
    return () => sw.stopTicker();
    // Reloads only when another card is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cardId]);

  /** Saves fields of the card; true when the server took them. Never throws. */
  const saveCardFields = useCallback(
    async (fields: CardUpdate): Promise<boolean> => {
      const id = detailRef.current?.id ?? card?.id;
      if (!id) return false;
      try {
        const answer = await cardEndpoints(apiRef.current).updateCard(id, fields);
        const a = (answer && typeof answer === 'object' ? answer : {}) as Partial<CardDetailRecord>;
        if (detailRef.current) updateDetail((d) => ({ ...d, ...a }));
        else {
          detailRef.current = a as CardDetailRecord;
          setDetail(detailRef.current);
        }
        onCardUpdated({ ...(a as Partial<Card>), id });
        return true;
      } catch (e) {
        notify(t('common.error'), errorText(e));
        return false;
      }
    },
    [card?.id, onCardUpdated, t, updateDetail],
  );

  const ctx: SheetCtx = {
    detail,
    updateDetail,
    api,
    readOnly,
    projectId,
    projectLabels,
    setProjectLabels,
    projectMembers,
    serverUrl,
    token,
    colors: c,
    t: t as unknown as SheetCtx['t'],
    onCardUpdated,
    bottomInset: insets.bottom,
  };

  const scale = expandAnim.interpolate({ inputRange: [0, 1], outputRange: [0.93, 1] });
  if (!card) return null;

  const archiveCol = firstColumnOfType(projectColumns, 'gtd_trash');
  const doneCol = firstColumnOfType(projectColumns, 'gtd_done');
  const inArchive = !!archiveCol && card.column_id === archiveCol.id;
  const canMarkDone = !readOnly && !inArchive && !!doneCol && card.column_id !== doneCol.id;
  const title = detail?.title ?? card.title;
  const due = detail ? detail.due_date ?? null : card.due_date ?? null;
  const description = detail?.description ?? '';
  const overdue = isOverdue(due, Date.now());

  const moveTo = async (columnId: string) => {
    try {
      await cardEndpoints(api).updateCard(card.id, { column_id: columnId });
      onNeedRefetch();
      onClose();
    } catch (e) {
      notify(t('common.error'), errorText(e));
    }
  };

  const deleteForever = async () => {
    const yes = await confirmAsync(t('cardDetail.confirmDeleteForeverTitle'), t('cardDetail.confirmDeleteForeverMsg'), {
      confirmLabel: t('cardDetail.deleteForeverConfirmBtn'),
    });
    if (!yes) return;
    try {
      await cardEndpoints(api).deleteCard(card.id);
      onCardDeleted(card.id);
      onClose();
    } catch (e) {
      notify(t('common.error'), errorText(e));
    }
  };

  const archive = async () => {
    // Without an archive column the card would be deleted for good: ask that question instead.
    if (!archiveCol) return deleteForever();
    const yes = await confirmAsync(t('cardDetail.archiveButton'), t('cardDetail.confirmArchiveMsg'), {
      confirmLabel: t('cardDetail.archiveButton'),
    });
    if (!yes) return;
    try {
      await cardEndpoints(api).updateCard(card.id, { column_id: archiveCol.id });
      onCardDeleted(card.id);
      onClose();
    } catch (e) {
      notify(t('common.error'), errorText(e));
    }
  };

  const share = async () => {
    await copyText(publicCardLink(card.id));
    showToast(t('cardDetail.shareCopied'));
  };

  const saveTitle = async (text: string) => {
    const trimmed = text.trim();
    if (!trimmed) return;
    // A failed save keeps the editor open with what was typed.
    if (await saveCardFields({ title: trimmed })) setTitleEditing(false);
  };

  const saveDescription = async () => {
    if (await saveCardFields({ description: descText.trim() })) setDescEditing(false);
  };

  const toolbarPress = (index: number) => {
    const edit = applyToolbar(TOOLBAR_BUTTONS[index], descText, lastSelection.current);
    setDescText(edit.text);
    lastSelection.current = edit.selection;
    setPendingSelection(edit.selection);
    requestAnimationFrame(() => descField.current?.focus());
  };

  const banner = bandeauLectureSeule({ read_only: readOnly }, owner);

  return (
    <Animated.View
      testID="card-detail"
      style={[StyleSheet.absoluteFill, styles.overlay, { backgroundColor: c.bg, opacity: expandAnim, transform: [{ scale }] }]}
    >
      <View style={[styles.header, { paddingTop: insets.top + 8, borderBottomColor: c.border }]}>
        <Pressable onPress={onClose} accessibilityRole="button" accessibilityLabel={t('a11y.close')} style={[styles.close, { backgroundColor: c.brand }]} testID="card-close">
          <Text style={styles.closeText}>✕ {t('common.close')}</Text>
        </Pressable>
        <View style={{ flex: 1 }} />
        {!readOnly && (
          <Pressable onPress={() => setMoveSheet(true)} accessibilityRole="button" style={[styles.small, { backgroundColor: c.surfaceAlt }]} testID="card-move">
            <Text style={{ fontSize: 12, fontWeight: '600', color: c.textSecondary }}>{t('cardDetail.moveButton')}</Text>
          </Pressable>
        )}
        {canMarkDone && (
          <Pressable onPress={() => doneCol && void moveTo(doneCol.id)} accessibilityRole="button" accessibilityLabel={t('cardDetail.doneButton')} style={styles.icon}>
            <Ionicons name="checkmark-outline" size={20} color={c.textMuted} />
          </Pressable>
        )}
        {!readOnly &&
          (inArchive ? (
            <Pressable onPress={() => void deleteForever()} accessibilityRole="button" style={[styles.small, { backgroundColor: c.dangerBg }]} testID="card-delete-forever">
              <Text style={{ fontSize: 12, fontWeight: '700', color: c.brand }}>{t('cardDetail.deleteForeverButton')}</Text>
            </Pressable>
          ) : (
            <Pressable onPress={() => void archive()} accessibilityRole="button" accessibilityLabel={t('cardDetail.archiveButton')} style={[styles.icon, { backgroundColor: c.dangerBg }]}>
              <Ionicons name="trash-outline" size={20} color={c.brand} />
            </Pressable>
          ))}
        <Pressable onPress={() => void share()} accessibilityRole="button" accessibilityLabel={t('cardDetail.shareButton')} style={styles.icon}>
          <Ionicons name="share-outline" size={20} color={c.textMuted} />
        </Pressable>
      </View>
      {banner && <ReadOnlyBanner variante={banner} />}

      <ScrollView
        style={{ flex: 1 }}
        contentContainerStyle={{ paddingHorizontal: 24, paddingTop: 16, paddingBottom: insets.bottom + 48 }}
        showsVerticalScrollIndicator={false}
        keyboardShouldPersistTaps="handled"
      >
        <CoverImage ctx={ctx} saveCardFields={saveCardFields} />
        {titleEditing ? (
          <View style={{ marginBottom: 14 }}>
            <TextInput
              autoFocus
              multiline
              value={titleText}
              onChangeText={(text) => {
                if (/[\r\n]/.test(text)) {
                  const flat = text.replace(/[\r\n]+/g, '');
                  setTitleText(flat);
                  void saveTitle(flat);
                } else setTitleText(text);
              }}
              style={[styles.titleField, { borderColor: c.brand, color: c.text }]}
              accessibilityLabel="title"
              testID="title-field"
            />
            <FormButtons
              style={styles.editorButtons}
              confirmLabel={t('common.save')}
              onConfirm={() => void saveTitle(titleText)}
              onCancel={() => setTitleEditing(false)}
            />
          </View>
        ) : (
          <Pressable
            disabled={readOnly}
            onPress={() => {
              setTitleText(title);
              setTitleEditing(true);
            }}
            accessibilityRole={readOnly ? 'header' : 'button'}
            accessibilityHint={readOnly ? undefined : 'Tap to edit title'}
          >
            <Text style={[styles.title, { color: c.text }]} testID="card-title">
              {title}
            </Text>
          </Pressable>
        )}

        <View style={titleEditing ? styles.dimmed : undefined} pointerEvents={titleEditing ? 'none' : 'auto'}>
          <LabelsRow ctx={ctx} onOpenSheet={() => setLabelsSheet(true)} />

          <View style={styles.meta}>
            <Pressable
              disabled={readOnly}
              onPress={() => setDueSheet(true)}
              accessibilityRole="button"
              accessibilityLabel={due !== null ? 'Due: ' + formatDueLong(due) : 'Set due date'}
              style={[pillStyle, { backgroundColor: overdue ? c.dangerBg : c.surfaceAlt }]}
              testID="due-badge"
            >
              <Text style={{ fontSize: 14 }}>📅</Text>
              <Text style={{ fontSize: 13, fontWeight: '600', color: overdue ? c.brand : c.textSecondary }}>
                {due !== null ? formatDueShort(due) : t('cardDetail.dueDatePlaceholder')}
              </Text>
            </Pressable>
            <SheetStopwatchBadge ctx={ctx} sw={sw} />
          </View>

          <Text style={[sectionLabel, { color: c.textMuted, marginTop: 6 }]}>{t('cardDetail.descriptionLabel')}</Text>
          {descEditing ? (
            <View style={{ marginTop: 10 }}>
              <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={{ gap: 6 }} keyboardShouldPersistTaps="always">
                {TOOLBAR_BUTTONS.map((b, i) => (
                  <Pressable
                    key={b.id}
                    onPress={() => toolbarPress(i)}
                    accessibilityRole="button"
                    accessibilityLabel={t(b.nameKey)}
                    style={[styles.tool, { borderColor: c.border, backgroundColor: c.surfaceAlt }]}
                  >
                    <MaterialCommunityIcons name={b.glyph as any} size={16} color={c.textMuted} />
                  </Pressable>
                ))}
              </ScrollView>
              <TextInput
                ref={descField}
                autoFocus
                multiline
                value={descText}
                onChangeText={setDescText}
                selection={pendingSelection}
                onSelectionChange={(e) => {
                  lastSelection.current = e.nativeEvent.selection;
                  if (pendingSelection) setPendingSelection(undefined);
                }}
                placeholder={t('cardDetail.descriptionPlaceholder')}
                placeholderTextColor={c.placeholder}
                style={[styles.descField, { borderColor: c.brand, color: c.text }]}
                accessibilityLabel={t('cardDetail.descriptionLabel')}
                testID="description-field"
              />
              <FormButtons
                style={styles.editorButtons}
                confirmLabel={t('common.save')}
                onConfirm={() => void saveDescription()}
                onCancel={() => setDescEditing(false)}
              />
            </View>
          ) : (
            <Pressable
              disabled={readOnly}
              onPress={(e) => {
                if (pressOnLink((e?.nativeEvent as any)?.target)) return;
                setDescText(detail?.description ?? '');
                lastSelection.current = { start: 0, end: 0 };
                setPendingSelection(undefined);
                setDescEditing(true);
              }}
              accessibilityHint={readOnly ? undefined : 'Tap to edit description'}
              testID="description-box"
            >
              {description ? (
                <View style={[styles.descBox, { backgroundColor: c.surfaceAlt, borderColor: c.divider }]}>
                  {Platform.OS === 'web' ? (
                    <MarkdownView text={description} colors={c} serverUrl={serverUrl} />
                  ) : (
                    <Text style={{ color: c.text, fontSize: 13, lineHeight: 19 }}>{description}</Text>
                  )}
                </View>
              ) : (
                <Text style={{ color: c.textDim, fontStyle: 'italic', fontSize: 13, marginTop: 10 }}>{t('cardDetail.descriptionEmpty')}</Text>
              )}
            </Pressable>
          )}
          {loading && !detail && <ActivityIndicator color={c.brand} style={{ marginVertical: 16 }} accessibilityLabel={t('a11y.loading')} />}

          <ChecklistsSection ctx={ctx} ui={{ formOpen: checklistFormOpen, setFormOpen: setChecklistFormOpen, addRowFor, setAddRowFor }} />
          <AttachmentsSection ctx={ctx} saveCardFields={saveCardFields} />
          <MembersSection ctx={ctx} onOpenSheet={() => setMembersSheet(true)} />
          <CommentsSection ctx={ctx} comments={comments} />
          <ActivitySection ctx={ctx} activities={activities} />
        </View>
      </ScrollView>

      <LabelsSheet ctx={ctx} visible={labelsSheet} onClose={() => setLabelsSheet(false)} />
      <MembersSheet ctx={ctx} visible={membersSheet} onClose={() => setMembersSheet(false)} />
      <BottomSheet visible={moveSheet} title={t('cardDetail.moveToTitle')} onClose={() => setMoveSheet(false)} bottomInset={insets.bottom} testID="move-sheet">
        {moveTargets(projectColumns, detail?.column_id ?? card.column_id).map((col) => (
          <SheetRow
            key={col.id}
            onPress={() => {
              setMoveSheet(false);
              void moveTo(col.id);
            }}
          >
            <Text style={[rowText, { color: c.text }]}>{shownColumnName(col, t as any)}</Text>
          </SheetRow>
        ))}
      </BottomSheet>
      <BottomSheet visible={dueSheet} title={t('cardDetail.dueDateTitle')} onClose={() => setDueSheet(false)} tall bottomInset={insets.bottom} testID="due-sheet">
        <CalendarPicker
          value={due}
          onChange={async (ms) => {
            await saveCardFields({ due_date: ms });
            setDueSheet(false);
          }}
          onClear={async () => {
            await saveCardFields({ due_date: null });
            setDueSheet(false);
          }}
          onCancel={() => setDueSheet(false)}
        />
      </BottomSheet>
    </Animated.View>
  );
}


const styles = StyleSheet.create({
  overlay: { zIndex: 100 },
  header: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 20, paddingBottom: 8, borderBottomWidth: 1, gap: 8 },
  close: { height: 32, borderRadius: 16, paddingHorizontal: 12, justifyContent: 'center' },
  closeText: { color: '#fff', fontSize: 13, fontWeight: '700' },
  small: { borderRadius: 8, paddingHorizontal: 12, paddingVertical: 6 },
  icon: { width: 36, height: 32, borderRadius: 8, alignItems: 'center', justifyContent: 'center' },
  title: { fontSize: 24, fontWeight: '700', letterSpacing: -0.6, lineHeight: 30, marginBottom: 14 },
  titleField: { fontSize: 22, fontWeight: '600', borderWidth: 1.5, borderRadius: 10, padding: 12, lineHeight: 28 },
  editorButtons: { marginTop: 10 },
  dimmed: { opacity: 0.25 },
  meta: { flexDirection: 'row', justifyContent: 'flex-end', gap: 8, marginBottom: 14 },
  tool: { borderWidth: 1, borderRadius: 6, paddingHorizontal: 10, paddingVertical: 5 },
  descField: { fontSize: 15, lineHeight: 22, borderWidth: 1.5, borderRadius: 10, padding: 12, minHeight: 80, textAlignVertical: 'top', marginTop: 10 },
  descBox: { borderRadius: 10, padding: 14, paddingTop: 12, borderWidth: 1, marginTop: 10 },
});

export default CardDetail;
