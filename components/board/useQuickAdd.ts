// Quick add: the open row, its text and the card it sends. The typed title is never lost on a
// failure: only a card the server shows clears it. A creation whose answer never came is settled by
// the shared create rules, reading the column back from the server.
import { useCallback, useRef, useState } from 'react';
import { codeCotisationDe } from '../../lib/refusal';
import type { Card } from '../../lib/records';
import { useFieldText } from '../../lib/fieldText';
import { useUnsavedText } from '../../lib/unsavedText';
import { useCreateWrites } from '../../queries/board';
import type { BoardColumn } from '../../lib/board/columns';
import type { ApiOptions } from '../../lib/types';

export interface QuickAddDeps {
  columns: readonly BoardColumn[];
  /** Sends the new card to the column. */
  postCard: (columnId: string, title: string) => Promise<Card | null>;
  reload: () => Promise<void>;
  reloadColumn: (columnId: string, options?: ApiOptions) => Promise<Card[] | null>;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

export function useQuickAdd({ columns, postCard, reload, reloadColumn, lateReadsMs }: QuickAddDeps) {
  const [columnId, setColumnId] = useState<string | null>(null);
  // The text lives in the row's field: the board renders again only when "blank" flips.
  const [blank, setBlank] = useState(true);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const input = useFieldText((text) => setBlank(text.trim() === ''));
  const { write, read } = input;
  const openColumn = useRef(columnId);
  openColumn.current = columnId;
  const writes = useCreateWrites(lateReadsMs);
  const columnsRef = useRef(columns);
  columnsRef.current = columns;
  useUnsavedText(columnId !== null && !blank);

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
  /** Whether the row is open on that column and holds that text. */
  const holding = useCallback((id: string, text: string) => openColumn.current === id && read().trim() === text, [read]);

  const submit = async () => {
    if (busyRef.current) return;
    const title = read().trim();
    if (!title) {
      close();
      return;
    }
    const column = columns.find((k) => k.id === columnId);
    if (!column) return;
    busyRef.current = true;
    setBusy(true);
    try {
      const result = await writes.press<Card>({
        target: 'column:' + column.id,
        fields: { title },
        send: () => postCard(column.id, title),
        list: () => reloadColumn(column.id, { silent: true }),
        id: (k) => k.id,
        known: () => columnsRef.current.find((k) => k.id === column.id)?.cards.map((k) => k.id) ?? [],
        holds: () => holding(column.id, title),
        clear: close,
      });
      if (result.outcome === 'created') void reload();
      // A membership refusal brings the row back with its text; any other failure keeps it as it is.
      if (result.outcome === 'refused' && codeCotisationDe(result.error)) {
        write(title);
        setColumnId(column.id);
        void reload();
      }
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  return {
    columnId, blank, read, onChangeText: input.onChangeText, busy, field: input.ref, open, close, holding, submit, setColumnId,
  };
}
