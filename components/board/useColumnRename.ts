// Renaming a column from a long press on its tab. The dialog closes on the rename's answer only while
// its field still holds the name sent; a rename that may not have been saved keeps the typed name.
import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import i18n from '../../i18n';
import { notify } from '../../lib/dialogs';
import { shownColumnName } from '../../lib/records';
import { showToast } from '../../stores/toast';
import type { Page as BoardPage } from '../../lib/board/columns';
import { useColumnBusy, useColumnRenameWrite } from '../../queries/columns';
import { shownErrorText } from '../../lib/board/errors';

export interface RenameTarget {
  columnId: string;
  type: string;
  initial: string;
}

export interface ColumnRenameDeps {
  projectId: string | null;
  pages: MutableRefObject<readonly BoardPage[]>;
  readOnly: boolean;
  renameHeldColumn: (columnId: string, name: string) => void;
  tr: (k: string, o?: Record<string, unknown>) => string;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

export function useColumnRename({ projectId, pages, readOnly, renameHeldColumn, tr, lateReadsMs }: ColumnRenameDeps) {
  const [target, setTarget] = useState<RenameTarget | null>(null);
  const targetRef = useRef(target);
  targetRef.current = target;
  const readOnlyRef = useRef(readOnly);
  readOnlyRef.current = readOnly;
  // What the dialog's field holds now.
  const typed = useRef('');
  const rename = useColumnRenameWrite(lateReadsMs);
  const busy = useColumnBusy(target?.columnId ?? null);
  const sending = useRef(false);

  const start = useCallback(
    (i: number) => {
      const page = pages.current[i];
      if (!page) return;
      if (readOnlyRef.current) {
        showToast(i18n.t('cotisation.refusProjetPartage'), 'error');
        return;
      }
      const initial = shownColumnName(page.column, tr);
      typed.current = initial;
      setTarget({ columnId: page.column.id, type: page.column.type, initial });
    },
    [pages, tr],
  );
  const cancel = useCallback(() => setTarget(null), []);
  const onChangeText = useCallback((text: string) => {
    typed.current = text;
  }, []);

  const confirm = async (text: string) => {
    if (sending.current) return;
    const at = targetRef.current;
    const name = text.trim();
    if (!at || !name || !projectId) {
      setTarget(null);
      return;
    }
    if (readOnlyRef.current) {
      showToast(i18n.t('cotisation.refusProjetPartage'), 'error');
      setTarget(null);
      return;
    }
    const holds = () => targetRef.current?.columnId === at.columnId && typed.current.trim() === name;
    sending.current = true;
    try {
      // The dialog stays open after a rename that may not have been saved: the layer has said so.
      const r = await rename({
        projectId,
        columnId: at.columnId,
        name,
        show: renameHeldColumn,
        holds,
        close: () => setTarget(null),
        onRefusal: (_, e) => notify('Erreur', shownErrorText(e)),
      });
      if (r.outcome === 'refused' && holds()) setTarget(null);
    } finally {
      sending.current = false;
    }
  };

  return { target, busy, start, cancel, confirm, onChangeText };
}
