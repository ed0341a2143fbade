// Text typed in the sheet and not yet sent. The page asks before a window close drops it; Escape asks
// the same before it closes the field (or the sheet) that holds it.
import { useEffect } from 'react';
import { confirmAsync } from '../../lib/dialogs';
import { useUnsavedText } from '../../lib/unsavedText';
import type { SheetCtx } from './sheetContext';

/** Marks the calling field's text as unsent while `dirty` holds, for the page and for the sheet. */
export function useUnsentText(ctx: Pick<SheetCtx, 'unsent'>, dirty: boolean): void {
  useUnsavedText(dirty);
  const { unsent } = ctx;
  useEffect(() => {
    if (!dirty) return;
    unsent.current++;
    return () => {
      unsent.current--;
    };
  }, [dirty, unsent]);
}

/** The question asked before typed text is dropped. */
export function confirmDropText(t: SheetCtx['t']): Promise<boolean> {
  return confirmAsync(t('cardDetail.unsentCloseTitle'), t('cardDetail.unsentCloseBody'), {
    confirmLabel: t('common.close'),
    cancelLabel: t('common.cancel'),
  });
}

/** An Escape handler that drops at once when nothing typed would be lost, and otherwise asks first. */
export function escapeAsks(ctx: Pick<SheetCtx, 't'>, dirty: () => boolean, drop: () => void): () => void {
  return () => {
    if (!dirty()) return drop();
    void confirmDropText(ctx.t).then((yes) => yes && drop());
  };
}
