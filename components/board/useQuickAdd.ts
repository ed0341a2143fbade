// Quick add: the open row, its text and the card it sends. The typed title is never lost on a
// failure: only a success, or a reload after a timed-out write that shows the new card, clears it.
import { useCallback, useState } from 'react';
import { isOutcomeUnknown } from '../../lib/api';
import { codeCotisationDe } from '../../lib/refusal';
import { paths, type Card } from '../../lib/records';
import { useFieldText } from '../../lib/fieldText';
import { useUnsavedText } from '../../lib/unsavedText';
import type { BoardColumn } from '../../lib/board/columns';
import type { ApiFn } from '../../lib/types';

/** Whether `cards` holds a card titled `title` that was not among `before`. */
export function showsNewCard(cards: readonly Card[], before: ReadonlySet<string>, title: string): boolean {
  return cards.some((k) => !before.has(k.id) && k.title === title);
}

export interface QuickAddDeps {
  columns: readonly BoardColumn[];
  api: ApiFn;
  reload: () => Promise<void>;
  reloadColumn: (columnId: string) => Promise<Card[] | null>;
}

export function useQuickAdd({ columns, api, reload, reloadColumn }: QuickAddDeps) {
  const [columnId, setColumnId] = useState<string | null>(null);
  // The text lives in the row's field: the board renders again only when "blank" flips.
  const [blank, setBlank] = useState(true);
  const [busy, setBusy] = useState(false);
  const input = useFieldText((text) => setBlank(text.trim() === ''));
  const { write } = input;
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

  const submit = async () => {
    const title = input.read().trim();
    if (!title) {
      close();
      return;
    }
    const column = columns.find((k) => k.id === columnId);
    if (!column) return;
    const before = new Set(column.cards.map((k) => k.id));
    setBusy(true);
    try {
      await api('POST', paths.columnCards(column.id), { title });
      close();
      void reload();
    } catch (e) {
      if (isOutcomeUnknown(e)) {
        // The server may have made the card: the column's cards tell.
        const cards = await reloadColumn(column.id);
        if (cards && showsNewCard(cards, before, title)) close();
      } else if (codeCotisationDe(e)) {
        write(title);
        setColumnId(column.id);
        void reload();
      }
      // Any other failure keeps the row and its text; the call function has shown its toast.
    } finally {
      setBusy(false);
    }
  };

  return { columnId, blank, read: input.read, onChangeText: input.onChangeText, busy, field: input.ref, open, close, submit, setColumnId };
}
