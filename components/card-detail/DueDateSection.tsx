// The due badge of the meta row and its calendar sheet (a pressed day saves at once).
import { useState } from 'react';
import { Pressable, Text, View } from 'react-native';
import { formatDueLong, formatDueShort, isOverdue } from '../../lib/board/due';
import { BottomSheet } from './BottomSheet';
import { CalendarPicker } from './CalendarPicker';
import { pillStyle } from './SheetStopwatch';
import type { SheetCtx } from './sheetContext';
import { useBusy } from './useBusy';

export function useDueDate(ctx: SheetCtx) {
  const [sheetOpen, setSheetOpen] = useState(false);
  const due = ctx.detail ? ctx.detail.due_date ?? null : ctx.card.due_date ?? null;
  const busy = useBusy();
  const saveAndClose = (value: number | null) =>
    busy.run('save', async () => {
      await ctx.saveCardFields({ due_date: value });
      setSheetOpen(false);
    });
  return { due, overdue: isOverdue(due, Date.now()), sheetOpen, setSheetOpen, saveAndClose, saving: busy.isBusy('save') };
}

export function DueDateSection({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, t, readOnly } = ctx;
  const d = useDueDate(ctx);
  return (
    <>
      <Pressable
        disabled={readOnly}
        onPress={() => d.setSheetOpen(true)}
        aria-busy={d.saving || undefined}
        accessibilityRole="button"
        accessibilityLabel={d.due !== null ? t('a11y.dueOn', { shown: formatDueShort(d.due), date: formatDueLong(d.due) }) : t('cardDetail.dueDatePlaceholder')}
        style={[pillStyle, { backgroundColor: d.overdue ? c.dangerBg : c.surfaceAlt }]}
        testID="due-badge"
      >
        <Text aria-hidden style={{ fontSize: 14, color: d.overdue ? c.brandText : c.textSecondary }}>📅</Text>
        <Text style={{ fontSize: 13, fontWeight: '600', color: d.overdue ? c.brandText : c.textSecondary }}>
          {d.due !== null ? formatDueShort(d.due) : t('cardDetail.dueDatePlaceholder')}
        </Text>
      </Pressable>
      <BottomSheet visible={d.sheetOpen} title={t('cardDetail.dueDateTitle')} onClose={() => d.setSheetOpen(false)} tall bottomInset={ctx.bottomInset} testID="due-sheet">
        <View aria-busy={d.saving || undefined} pointerEvents={d.saving ? 'none' : 'auto'}>
        <CalendarPicker
          value={d.due}
          onChange={(ms) => void d.saveAndClose(ms)}
          onClear={() => void d.saveAndClose(null)}
          onCancel={() => d.setSheetOpen(false)}
        />
        </View>
      </BottomSheet>
    </>
  );
}
