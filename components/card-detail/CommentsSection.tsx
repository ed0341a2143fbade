// The card's comments: add, edit and delete. Changes are not reported to the host.
import { useRef, useState } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, StyleSheet, Text, TextInput, View } from 'react-native';
import { confirmAsync } from '../../lib/dialogs';
import { shownUserName, type Comment } from '../../lib/records';
import { formatStamp } from '../../lib/cards/comments';
import { useCommentWrites } from '../../queries/comments';
import { focusAdd, focusItem, focusList } from '../../lib/actionFocus';
import { useFieldText } from '../../lib/fieldText';
import { controlEnterSubmits } from '../../lib/formKeys';
import { useUnsentText } from './unsentText';
import { useBusy } from './useBusy';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { showToast } from '../../stores/toast';

export function useComments(ctx: SheetCtx) {
  const { t, comments } = ctx;
  const cardId = ctx.detail?.id ?? null;
  const busy = useBusy();
  const roads = useCommentWrites(ctx.api, cardId, ctx.reloadComments);
  // The draft lives in its field; the section renders again only when "blank" flips.
  const [blank, setBlank] = useState(true);
  const draft = useFieldText((text) => setBlank(text.trim() === ''));
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const editingRef = useRef(editing);
  editingRef.current = editing;
  const edited = editing ? comments.find((x) => x.id === editing.id) : undefined;
  useUnsentText(ctx, !blank || (editing !== null && editing.text.trim() !== (edited?.content ?? '').trim()));

  const send = () =>
    busy.run('send', async () => {
      // The last keys typed before the press are read too.
      const content = (await draft.settled()).trim();
      const road = content ? roads.create(content, ctx.userName, () => comments.map((x) => x.id), {
        holds: () => draft.read().trim() === content,
        clear: () => draft.write(''),
      }) : null;
      if (!road) return;
      // Not made: the draft stays, and the user has been told.
      await ctx.writes.press<Comment>(road);
    });

  const saveEdit = () =>
    busy.run('edit', async () => {
      if (!editing) return;
      const { id } = editing;
      const content = editing.text.trim();
      if (!content) return;
      // The answer closes the editor only while it still holds what was sent.
      const holds = () => {
        const cur = editingRef.current;
        return !!cur && cur.id === id && cur.text.trim() === content;
      };
      await ctx.cardWrites.write(roads.edit(id, content, { holds, close: () => setEditing(null), onRefusal: () => showToast(t('cardDetail.saveFailed'), 'error') }));
    });

  const remove = (comment: Comment) =>
    busy.run('delete:' + comment.id, async () => {
      const yes = await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteCommentMsg'), { confirmLabel: t('common.delete') });
      if (!yes) return;
      // The comment's editor goes with it.
      await ctx.cardWrites.write(roads.remove(comment.id, { close: () => setEditing((cur) => (cur?.id === comment.id ? null : cur)) }));
    });

  return {
    comments, draft, blank, sending: busy.isBusy('send'), saving: busy.isBusy('edit'), isBusy: busy.isBusy, editing, setEditing, send, saveEdit, remove,
  };
}

export function CommentsSection({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, t, readOnly } = ctx;
  const s = useComments(ctx);
  const blank = s.blank;
  return (
    <View style={[styles.section, { borderTopColor: c.divider }]} testID="card-comments" {...focusList('comments')}>
      <Text style={[sectionLabel, { color: c.textMuted, marginBottom: 10 }]}>
        {t('cardDetail.commentsLabel')}
        {s.comments.length > 0 ? ` (${s.comments.length})` : ''}
      </Text>
      {s.comments.map((cm) => {
        const editing = s.editing?.id === cm.id;
        return (
          <View key={cm.id} style={[styles.box, { backgroundColor: c.surfaceAlt }]} testID={'comment-' + cm.id} {...focusItem(cm.id)}>
            <View style={styles.head}>
              <Text style={{ fontSize: 12, fontWeight: '700', color: c.text }}>{shownUserName(cm.user_name, t)}</Text>
              <Text style={{ fontSize: 11, color: c.textMuted }}>{formatStamp(cm.created_at)}</Text>
              <View style={{ flex: 1 }} />
              {!readOnly && !editing && (
                <Pressable onPress={() => s.setEditing({ id: cm.id, text: cm.content })} accessibilityRole="button" accessibilityLabel={t('a11y.editComment')}>
                  <Ionicons name="pencil-outline" size={18} color={c.textMuted} />
                </Pressable>
              )}
              {!readOnly && (
                <Pressable
                  onPress={() => void s.remove(cm)}
                  disabled={s.isBusy('delete:' + cm.id)}
                  aria-busy={s.isBusy('delete:' + cm.id) || undefined}
                  accessibilityRole="button"
                  accessibilityLabel={t('a11y.deleteComment')}
                >
                  <Ionicons name="close" size={18} color={c.textDim} />
                </Pressable>
              )}
            </View>
            {editing ? (
              <View>
                <TextInput
                  autoFocus
                  multiline
                  value={s.editing?.text ?? ''}
                  onChangeText={(text) => s.setEditing({ id: cm.id, text })}
                  {...controlEnterSubmits(() => void s.saveEdit())}
                  style={[styles.editField, { borderColor: c.brand, color: c.text }]}
                  accessibilityLabel={t('a11y.editComment')}
                  testID="comment-edit-field"
                />
                <View style={styles.editButtons}>
                  <Pressable onPress={() => s.setEditing(null)} accessibilityRole="button">
                    <Text style={{ fontSize: 12, fontWeight: '600', color: c.textMuted }}>{t('common.cancel')}</Text>
                  </Pressable>
                  <Pressable onPress={() => void s.saveEdit()} disabled={s.saving} aria-busy={s.saving || undefined} accessibilityRole="button" testID="comment-save">
                    <Text style={{ fontSize: 12, fontWeight: '700', color: c.brandText }}>{t('common.save')}</Text>
                  </Pressable>
                </View>
              </View>
            ) : (
              <Text style={{ fontSize: 14, lineHeight: 20, color: c.text }}>{cm.content}</Text>
            )}
          </View>
        );
      })}
      {!readOnly && (
        <View style={styles.newRow}>
          <TextInput
            multiline
            ref={s.draft.ref}
            onChangeText={s.draft.onChangeText}
            {...controlEnterSubmits(() => void s.send())}
            placeholder={t('cardDetail.addCommentPlaceholder')}
            placeholderTextColor={c.placeholder}
            accessibilityLabel={t('a11y.addComment')}
            style={[styles.newField, { borderColor: c.border, backgroundColor: c.surface, color: c.text }]}
            testID="comment-draft"
            {...focusAdd('comments')}
          />
          <Pressable
            disabled={blank || s.sending}
            onPress={() => void s.send()}
            accessibilityRole="button"
            accessibilityLabel={t('a11y.sendComment')}
            style={[styles.send, { backgroundColor: c.brand, opacity: blank || s.sending ? 0.35 : 1 }]}
            testID="comment-send"
          >
            {s.sending ? <ActivityIndicator size="small" color="#fff" accessibilityLabel={t('a11y.sending')} /> : <Ionicons name="send" size={17} color="#fff" />}
          </Pressable>
        </View>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  box: { borderRadius: 10, padding: 12, marginBottom: 8 },
  head: { flexDirection: 'row', alignItems: 'center', gap: 6, marginBottom: 5 },
  editField: { fontSize: 14, lineHeight: 20, borderWidth: 1, borderRadius: 8, padding: 8 },
  editButtons: { flexDirection: 'row', justifyContent: 'flex-end', gap: 14, marginTop: 6 },
  newRow: { flexDirection: 'row', alignItems: 'flex-end', gap: 8, marginTop: 10 },
  newField: { flex: 1, fontSize: 14, borderWidth: 1, borderRadius: 12, padding: 12, minHeight: 42, maxHeight: 120, textAlignVertical: 'top' },
  send: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
});
