// Quick add: the open row, its text and the card it sends. The typed title is never lost on a
// failure: only a card the server shows clears it. A creation whose answer never came is settled by
// reading the column back (now, then after 5 and 15 s); pressing Add again reads back before it
// sends, so that a card the server made late is found, not doubled.
import { useCallback, useEffect, useRef, useState } from 'react';
import i18n from '../../i18n';
import { codeCotisationDe } from '../../lib/refusal';
import { paths, type Card } from '../../lib/records';
import { useFieldText } from '../../lib/fieldText';
import { showToast } from '../../stores/toast';
import { useUnsavedText } from '../../lib/unsavedText';
import { createPendingWrites, writeAndSettle } from '../../lib/writeOutcome';
import type { BoardColumn } from '../../lib/board/columns';
import type { ApiFn, ApiOptions } from '../../lib/types';

/** Whether `cards` holds a card titled `title` that was not among `before`. */
export function showsNewCard(cards: readonly Card[], before: ReadonlySet<string>, title: string): boolean {
  return cards.some((k) => !before.has(k.id) && k.title === title);
}

export interface QuickAddDeps {
  columns: readonly BoardColumn[];
  api: ApiFn;
  reload: () => Promise<void>;
  reloadColumn: (columnId: string, options?: ApiOptions) => Promise<Card[] | null>;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

const writeKey = (columnId: string, title: string) => columnId + '\n' + title;

export function useQuickAdd({ columns, api, reload, reloadColumn, lateReadsMs }: QuickAddDeps) {
  const [columnId, setColumnId] = useState<string | null>(null);
  // The text lives in the row's field: the board renders again only when "blank" flips.
  const [blank, setBlank] = useState(true);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const input = useFieldText((text) => setBlank(text.trim() === ''));
  const { write, read } = input;
  const openColumn = useRef(columnId);
  openColumn.current = columnId;
  const pending = useRef(createPendingWrites()).current;
  const lateReads = useRef(new Map<string, AbortController>()).current;
  useUnsavedText(columnId !== null && !blank);
  useEffect(() => () => lateReads.forEach((c) => c.abort()), [lateReads]);

  const open = useCallback(
    (id: string) => {
      write('');
      setColumnId(id);
    },
    [write],
  );
  const close = useCallback(() => {
    setColumnId(null);
    write('');
  }, [write]);
  /** Closes the row when it still holds what was sent (a late card clears the kept text, nothing else). */
  const closeIfHolding = useCallback(
    (id: string, title: string) => {
      if (openColumn.current === id && read().trim() === title) close();
    },
    [close, read],
  );

  const submit = async () => {
    if (busyRef.current) return;
    const title = read().trim();
    if (!title) {
      close();
      return;
    }
    const column = columns.find((k) => k.id === columnId);
    if (!column) return;
    const key = writeKey(column.id, title);
    busyRef.current = true;
    setBusy(true);
    try {
      if (await pending.foundOnRetry(key)) {
        lateReads.get(key)?.abort();
        close();
        return;
      }
      lateReads.get(key)?.abort();
      const stop = new AbortController();
      lateReads.set(key, stop);
      const before = new Set(column.cards.map((k) => k.id));
      const check = async () => {
        const cards = await reloadColumn(column.id, { silent: true });
        return cards ? showsNewCard(cards, before, title) : null;
      };
      const result = await writeAndSettle({
        send: () => api('POST', paths.columnCards(column.id), { title }),
        check,
        signal: stop.signal,
        lateReadsMs,
        onLateApplied: () => {
          pending.clear(key);
          closeIfHolding(column.id, title);
        },
      });
      if (result.outcome === 'notShown') {
        pending.mark(key, check);
        showToast(i18n.t('common.maybeNotSaved'), 'error');
        return;
      }
      stop.abort();
      pending.clear(key);
      close();
      if (result.outcome === 'done') void reload();
    } catch (e) {
      if (codeCotisationDe(e)) {
        write(title);
        setColumnId(column.id);
        void reload();
      }
      // Any other failure keeps the row and its text; the call function has shown its toast.
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  return {
    columnId, blank, read, onChangeText: input.onChangeText, busy, field: input.ref, open, close, closeIfHolding, submit, setColumnId,
  };
}
