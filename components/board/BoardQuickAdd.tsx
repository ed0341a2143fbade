// Quick add on the board: the row drawn in the page of its column, with its AI button, over the
// quick-add and AI drafting hooks.
import { useCallback, type MutableRefObject } from 'react';
import type { BoardColumn, Page } from '../../lib/board/columns';
import type { Card, Label } from '../../lib/records';
import type { Palette } from '../../lib/theme';
import type { ApiOptions } from '../../lib/types';
import { AiTaskButton, useAiTaskDrafting } from './AiTaskButton';
import { QuickAddRow } from './QuickAddRow';
import { useQuickAdd } from './useQuickAdd';

export interface BoardQuickAddDeps {
  columns: readonly BoardColumn[];
  labels: readonly Label[];
  postCard: (columnId: string, title: string) => Promise<Card | null>;
  reload: () => Promise<void>;
  reloadColumn: (columnId: string, options?: ApiOptions) => Promise<Card[] | null>;
  pages: MutableRefObject<readonly Page[]>;
  /** The page chosen (a tab press chooses at once), not the one a scroll animation passes. */
  pageIndex: MutableRefObject<number>;
  width: number;
  colors: Palette;
  t: (k: string) => string;
}

export function useBoardQuickAdd({ columns, labels, postCard, reload, reloadColumn, pages, pageIndex, width, colors, t }: BoardQuickAddDeps) {
  const quick = useQuickAdd({ columns, postCard, reload, reloadColumn });
  const ai = useAiTaskDrafting({ columns, labels, closeRow: quick.close, rowHolds: quick.holding, reloadColumn, loadBoard: reload });

  const { open } = quick;
  const openOnPage = useCallback(() => {
    const page = pages.current[pageIndex.current];
    if (page) open(page.column.id);
  }, [open, pages, pageIndex]);

  const rowFor = (columnId: string, cardCount: number) =>
    quick.columnId === columnId ? (
      <QuickAddRow
        ref={quick.field}
        blank={quick.blank}
        width={cardCount === 0 ? width - 40 : undefined}
        colors={colors}
        t={t}
        busy={quick.busy}
        onChangeText={quick.onChangeText}
        onSubmit={() => void quick.submit()}
        onBlurEmpty={quick.close}
        onClose={quick.close}
        actions={
          ai.available ? (
            <AiTaskButton
              blank={quick.blank}
              busy={ai.busy}
              colors={colors}
              label={t('cardDetail.generateAI')}
              onPress={() => void ai.draft(quick.read(), quick.columnId, () => quick.field.current?.blur())}
            />
          ) : null
        }
      />
    ) : null;

  return { openOnPage, rowFor, closeRow: quick.close };
}
