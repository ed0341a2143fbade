// Text typed in the sheet and not yet sent. The page asks before a window close drops it; every way out
// of the sheet, and Escape out of the field that holds it, asks the same before dropping it.
import { useEffect, useRef, useState } from 'react';
import { confirmAsync } from '../../lib/dialogs';
import { useUnsavedText } from '../../lib/unsavedText';
import type { Card } from '../../lib/records';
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

/**
 * The sheet's one way out, whatever closes it (Close, Escape, a move or an archive, a bottom sheet's
 * backdrop or swipe): at once when no field holds unsent text, else after the question.
 */
export function sheetWayOut(ctx: Pick<SheetCtx, 't' | 'unsent'>, close: () => void): () => void {
  return escapeAsks(ctx, () => ctx.unsent.current > 0, close);
}

/**
 * The card the sheet shows. Another card handed in while a field holds unsent text is a way out too:
 * it waits on the same question, and declined, the sheet stays on the card it shows.
 */
export function useShownCard(next: Card | null, unsent: SheetCtx['unsent'], t: SheetCtx['t']): Card | null {
  const [shown, setShown] = useState<Card | null>(next);
  const latest = useRef(next);
  latest.current = next;
  const asked = useRef<string | null>(null);
  const held = !!next && !!shown && next.id !== shown.id && unsent.current > 0;
  if (!held && next !== shown) setShown(next);
  useEffect(() => {
    if (!held || !next) {
      asked.current = null;
      return;
    }
    if (asked.current === next.id) return;
    asked.current = next.id;
    void confirmDropText(t).then((yes) => {
      if (yes && latest.current?.id === next.id) setShown(latest.current);
    });
  }, [held, next, t]);
  return held ? shown : next;
}
