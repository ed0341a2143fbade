// Renaming a column from a long press on its tab. A rename whose answer never came is settled by
// reading the project's columns back; while that shows nothing, the dialog keeps the typed name.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import i18n from '../../i18n';
import { notify } from '../../lib/dialogs';
import { codeCotisationDe } from '../../lib/refusal';
import { asList, paths, shownColumnName, type Column, type Project } from '../../lib/records';
import { showToast } from '../../stores/toast';
import { useBusyKeys } from '../../lib/useBusyKeys';
import { writeAndSettle } from '../../lib/writeOutcome';
import { shownErrorText } from '../../lib/board/errors';
import type { Page as BoardPage } from '../../lib/board/columns';
import type { ApiFn } from '../../lib/types';

export interface RenameTarget {
  columnId: string;
  type: string;
  initial: string;
}

export interface ColumnRenameDeps {
  api: ApiFn;
  projectId: string | null;
  pages: MutableRefObject<readonly BoardPage[]>;
  readOnly: boolean;
  renameHeldColumn: (columnId: string, name: string) => void;
  tr: (k: string, o?: Record<string, unknown>) => string;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

export function useColumnRename({ api, projectId, pages, readOnly, renameHeldColumn, tr, lateReadsMs }: ColumnRenameDeps) {
  const [target, setTarget] = useState<RenameTarget | null>(null);
  const targetRef = useRef(target);
  targetRef.current = target;
  const readOnlyRef = useRef(readOnly);
  readOnlyRef.current = readOnly;
  const busy = useBusyKeys();
  const lateReads = useRef<AbortController | null>(null);
  useEffect(() => () => lateReads.current?.abort(), []);

  const start = useCallback(
    (i: number) => {
      const page = pages.current[i];
      if (!page) return;
      if (readOnlyRef.current) {
        showToast(i18n.t('cotisation.refusProjetPartage'), 'error');
        return;
      }
      setTarget({ columnId: page.column.id, type: page.column.type, initial: shownColumnName(page.column, tr) });
    },
    [pages, tr],
  );
  const cancel = useCallback(() => setTarget(null), []);

  const confirm = (text: string) =>
    busy.run('rename', async () => {
      const at = targetRef.current;
      const name = text.trim();
      if (!at || !name) {
        setTarget(null);
        return;
      }
      if (readOnlyRef.current) {
        showToast(i18n.t('cotisation.refusProjetPartage'), 'error');
        setTarget(null);
        return;
      }
      lateReads.current?.abort();
      const stop = new AbortController();
      lateReads.current = stop;
      const check = async () => {
        if (!projectId) return null;
        const project = await api<Project>('GET', paths.project(projectId), undefined, { silent: true });
        const column = asList<Column>(project?.columns).find((k) => k.id === at.columnId);
        return column ? column.name === name : null;
      };
      try {
        const result = await writeAndSettle({
          send: () => api('PATCH', paths.column(at.columnId), { name }),
          check,
          signal: stop.signal,
          lateReadsMs,
          onLateApplied: () => {
            renameHeldColumn(at.columnId, name);
            if (targetRef.current?.columnId === at.columnId) setTarget(null);
          },
        });
        if (result.outcome === 'notShown') {
          // The dialog stays with the typed name, to be sent again.
          showToast(i18n.t('common.maybeNotSaved'), 'error');
          return;
        }
        stop.abort();
        renameHeldColumn(at.columnId, name);
      } catch (e) {
        if (!codeCotisationDe(e)) notify('Erreur', shownErrorText(e));
      }
      setTarget(null);
    });

  return { target, busy: busy.isBusy('rename'), start, cancel, confirm };
}
