// The sheet's header: Close, Move (with its sheet), Mark done, Archive or Delete forever, and Share.
import { useState } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { copyText } from '../../lib/clipboard';
import { isOutcomeUnknown } from '../../lib/api';
import { confirmAsync, notify } from '../../lib/dialogs';
import { PUBLIC_WEB } from '../../lib/settings';
import { showToast } from '../../lib/toast';
import { cardEndpoints, firstColumnOfType, shownColumnName } from '../../lib/records';
import { moveTargets } from '../../lib/board/columns';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import type { SheetCtx } from './sheetContext';
import { SheetButton } from './SheetButton';
import { useBusy } from './useBusy';
import { errorText } from './useCardSheet';

/** The public link of a card, the one the card link route opens. */
export function publicCardLink(cardId: string): string {
  return `${PUBLIC_WEB}/card/${encodeURIComponent(cardId)}`;
}

export function useHeaderActions(ctx: SheetCtx) {
  const { card, t } = ctx;
  const [moveSheet, setMoveSheet] = useState(false);
  const archiveCol = firstColumnOfType(ctx.projectColumns, 'gtd_trash');
  const doneCol = firstColumnOfType(ctx.projectColumns, 'gtd_done');
  const inArchive = !!archiveCol && card.column_id === archiveCol.id;
  const canMarkDone = !ctx.readOnly && !inArchive && !!doneCol && card.column_id !== doneCol.id;

  const busy = useBusy();

  /** Sends a move; a move that timed out counts as made when the reloaded card is in that column. */
  const sendMove = async (columnId: string): Promise<boolean> => {
    try {
      await cardEndpoints(ctx.api).updateCard(card.id, { column_id: columnId });
      return true;
    } catch (e) {
      const reloaded = await ctx.reloadIfUnknown(e);
      if (reloaded?.column_id === columnId) return true;
      notify(t('common.error'), errorText(e));
      return false;
    }
  };

  const moveTo = (columnId: string, key = 'move') =>
    busy.run(key, async () => {
      if (!(await sendMove(columnId))) return;
      ctx.onNeedRefetch();
      ctx.onClose();
    });

  /** True when the card is gone: asked without retry, since a removed card answers with an error. */
  const gone = async (): Promise<boolean> => {
    try {
      return !(await cardEndpoints(ctx.api).card(card.id, { silent: true, noRetry: true }));
    } catch (e) {
      // The server answered (with an error status): a network failure tells nothing.
      return e instanceof Error && e.name === 'Error';
    }
  };

  const deleteForever = async () => {
    const yes = await confirmAsync(t('cardDetail.confirmDeleteForeverTitle'), t('cardDetail.confirmDeleteForeverMsg'), {
      confirmLabel: t('cardDetail.deleteForeverConfirmBtn'),
    });
    if (!yes) return;
    await busy.run('delete', async () => {
      try {
        await cardEndpoints(ctx.api).deleteCard(card.id);
      } catch (e) {
        if (!(isOutcomeUnknown(e) && (await gone()))) {
          notify(t('common.error'), errorText(e));
          return;
        }
      }
      ctx.onCardDeleted(card.id);
      ctx.onClose();
    });
  };

  const archive = async () => {
    // Without an archive column the card would be deleted for good: ask that question instead.
    if (!archiveCol) return deleteForever();
    const yes = await confirmAsync(t('cardDetail.archiveButton'), t('cardDetail.confirmArchiveMsg'), {
      confirmLabel: t('cardDetail.archiveButton'),
    });
    if (!yes) return;
    await busy.run('archive', async () => {
      if (!(await sendMove(archiveCol.id))) return;
      ctx.onCardDeleted(card.id);
      ctx.onClose();
    });
  };

  const share = () => {
    // The copy starts within the press; the toast follows.
    void copyText(publicCardLink(card.id)).then(() => showToast(t('cardDetail.shareCopied')));
  };

  const markDone = () => {
    if (doneCol) void moveTo(doneCol.id, 'done');
  };

  return { moveSheet, setMoveSheet, inArchive, canMarkDone, moveTo, markDone, archive, deleteForever, share, isBusy: busy.isBusy };
}

export function SheetHeader({ ctx, topInset }: { ctx: SheetCtx; topInset: number }) {
  const { colors: c, t, readOnly } = ctx;
  const h = useHeaderActions(ctx);
  return (
    <View style={[styles.header, { paddingTop: topInset + 8, borderBottomColor: c.border }]}>
      <Pressable onPress={ctx.onClose} accessibilityRole="button" accessibilityLabel={t('a11y.close')} style={[styles.close, { backgroundColor: c.brand }]} testID="card-close">
        <Text style={styles.closeText}>✕ {t('common.close')}</Text>
      </Pressable>
      <View style={{ flex: 1 }} />
      {!readOnly && (
        <Pressable
          onPress={() => h.setMoveSheet(true)}
          disabled={h.isBusy('move')}
          aria-busy={h.isBusy('move') || undefined}
          accessibilityRole="button"
          style={[styles.small, { backgroundColor: c.surfaceAlt }]}
          testID="card-move"
        >
          <Text style={{ fontSize: 12, fontWeight: '600', color: c.textSecondary }}>{t('cardDetail.moveButton')}</Text>
        </Pressable>
      )}
      {h.canMarkDone && (
        <SheetButton onPress={h.markDone} busy={h.isBusy('done')} label={t('cardDetail.doneButton')} style={styles.icon}>
          <Ionicons name="checkmark-outline" size={20} color={c.textMuted} />
        </SheetButton>
      )}
      {!readOnly &&
        (h.inArchive ? (
          <Pressable
            onPress={() => void h.deleteForever()}
            disabled={h.isBusy('delete')}
            aria-busy={h.isBusy('delete') || undefined}
            accessibilityRole="button"
            style={[styles.small, { backgroundColor: c.dangerBg }]}
            testID="card-delete-forever"
          >
            <Text style={{ fontSize: 12, fontWeight: '700', color: c.brand }}>{t('cardDetail.deleteForeverButton')}</Text>
          </Pressable>
        ) : (
          <SheetButton
            onPress={() => void h.archive()}
            busy={h.isBusy('archive') || h.isBusy('delete')}
            label={t('cardDetail.archiveButton')}
            style={[styles.icon, { backgroundColor: c.dangerBg }]}
          >
            <Ionicons name="trash-outline" size={20} color={c.brand} />
          </SheetButton>
        ))}
      <SheetButton onPress={h.share} label={t('cardDetail.shareButton')} style={styles.icon}>
        <Ionicons name="share-outline" size={20} color={c.textMuted} />
      </SheetButton>

      <BottomSheet visible={h.moveSheet} title={t('cardDetail.moveToTitle')} onClose={() => h.setMoveSheet(false)} bottomInset={ctx.bottomInset} testID="move-sheet">
        {moveTargets(ctx.projectColumns, ctx.detail?.column_id ?? ctx.card.column_id).map((col) => (
          <SheetRow
            key={col.id}
            onPress={() => {
              h.setMoveSheet(false);
              void h.moveTo(col.id);
            }}
          >
            <Text style={[rowText, { color: c.text }]}>{shownColumnName(col, t as any)}</Text>
          </SheetRow>
        ))}
      </BottomSheet>
    </View>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 20, paddingBottom: 8, borderBottomWidth: 1, gap: 8 },
  close: { height: 32, borderRadius: 16, paddingHorizontal: 12, justifyContent: 'center' },
  closeText: { color: '#fff', fontSize: 13, fontWeight: '700' },
  small: { borderRadius: 8, paddingHorizontal: 12, paddingVertical: 6 },
  icon: { width: 36, height: 32, borderRadius: 8, alignItems: 'center', justifyContent: 'center' },
});
