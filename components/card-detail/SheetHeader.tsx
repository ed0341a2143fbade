// The sheet's header: Close, Move (with its sheet), Mark done, Archive or Delete forever, and Share.
import { useState } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { copyText } from '../../lib/clipboard';
import { confirmAsync } from '../../lib/dialogs';
import { proposerCopie } from '../../lib/links';
import { PUBLIC_WEB } from '../../lib/settings';
import { showToast } from '../../stores/toast';
import { firstColumnOfType, shownColumnName } from '../../lib/records';
import { moveTargets } from '../../lib/board/columns';
import { cardScope, deleteCardRoad, moveRoad } from '../../queries/cardDetail';
import { useRecordBusy } from '../../queries/write';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import type { SheetCtx } from './sheetContext';
import { SheetButton } from './SheetButton';
import { useBusy } from './useBusy';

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
  // A write to the card under way or waiting keeps every control of the header busy: a second move would
  // otherwise leave while the first is still pending.
  const cardBusy = useRecordBusy(cardScope(card.id));

  /** Sends a move on the card's scope; `done` runs once it is known made (the answer, a read-back, a late read). */
  const sendMove = async (columnId: string, done: () => void): Promise<void> => {
    await ctx.cardWrites.writeCard({ ...moveRoad(ctx.cardWrites, card.id, columnId, done), onRefusal: ctx.refusalNotice });
  };

  // The board follows whenever the write is made; the sheet closes only if it still shows this card.
  const moved = () => {
    ctx.onNeedRefetch();
    ctx.closeIfShown();
  };
  const removed = () => {
    ctx.onCardDeleted(card.id);
    ctx.closeIfShown();
  };

  const moveTo = (columnId: string, key = 'move') => busy.run(key, () => sendMove(columnId, moved));

  // The question is part of the press: a second press while it is asked or while the write runs does nothing.
  const deleteForever = () =>
    busy.run('delete', async () => {
      const yes = await confirmAsync(t('cardDetail.confirmDeleteForeverTitle'), t('cardDetail.confirmDeleteForeverMsg'), {
        confirmLabel: t('cardDetail.deleteForeverConfirmBtn'),
      });
      if (!yes) return;
      // Read back, the card is no longer in the column it was in.
      const columnId = ctx.detail?.column_id ?? card.column_id;
      await ctx.cardWrites.write({ ...deleteCardRoad(ctx.silentApi, card.id, columnId, removed), onRefusal: ctx.refusalNotice });
    });

  const archive = () => {
    // Without an archive column the card would be deleted for good: ask that question instead.
    if (!archiveCol) return deleteForever();
    return busy.run('archive', async () => {
      const yes = await confirmAsync(t('cardDetail.archiveButton'), t('cardDetail.confirmArchiveMsg'), {
        confirmLabel: t('cardDetail.archiveButton'),
      });
      if (!yes) return;
      await sendMove(archiveCol.id, removed);
    });
  };

  const share = () => {
    const link = publicCardLink(card.id);
    // The copy starts within the press; what follows depends on whether it reached the clipboard.
    void copyText(link).then((copied) => {
      if (copied) showToast(t('cardDetail.shareCopied'));
      else
        proposerCopie(link, {
          titre: t('cardDetail.shareCopyFailedTitle'),
          explication: t('cardDetail.shareCopyFailedBody'),
          copier: t('common.copy'),
          fermer: t('common.close'),
        });
    });
  };

  const markDone = () => {
    if (doneCol) void moveTo(doneCol.id, 'done');
  };

  return { moveSheet, setMoveSheet, inArchive, canMarkDone, moveTo, markDone, archive, deleteForever, share, isBusy: (key: string) => cardBusy || busy.isBusy(key) };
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
            <Text style={{ fontSize: 12, fontWeight: '700', color: c.brandText }}>{t('cardDetail.deleteForeverButton')}</Text>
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
