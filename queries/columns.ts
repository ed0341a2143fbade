// A column's rename, a write to the column: a rename whose answer never came is settled by reading the
// project's columns back; the dialog closes only while its field still holds the name sent.
import { useCallback } from 'react';
import { asList, paths, type Column, type Project } from '../lib/records';
import { useApi } from './session';
import { recordScope, useRecordBusy, useRecordWrites, type WriteOutcome, type RefusalPlace } from './write';

export const columnScope = (columnId: string) => recordScope('column', columnId);

export interface ColumnRename {
  projectId: string;
  columnId: string;
  /** The name sent, trimmed. */
  name: string;
  /** Puts the server's name on the board. */
  show: (columnId: string, name: string) => void;
  /** The dialog's field still holds `name`. */
  holds: () => boolean;
  close: () => void;
  /** Where the server's refusal is said. */
  onRefusal?: RefusalPlace;
}

export function useColumnRenameWrite(lateReadsMs?: readonly number[]) {
  const api = useApi();
  const write = useRecordWrites(api, lateReadsMs);
  return useCallback(
    ({ projectId, columnId, name, show, holds, close, onRefusal }: ColumnRename): Promise<WriteOutcome<Column>> =>
      write<Column>({
        scope: columnScope(columnId),
        fields: ['name'],
        send: (call) => call<Column>('PATCH', paths.column(columnId), { name }),
        readBack: async () => {
          const project = await api<Project>('GET', paths.project(projectId), undefined, { silent: true });
          return asList<Column>(project?.columns).find((k) => k.id === columnId) ?? null;
        },
        shows: (column) => column.name === name,
        apply: (column) => {
          if (typeof column?.name === 'string') show(columnId, column.name);
        },
        holds,
        close,
        onRefusal,
        lateReads: true,
      }),
    [api, write],
  );
}

/** Whether a rename of the column is under way or waiting. */
export const useColumnBusy = (columnId: string | null) => useRecordBusy(columnId ? columnScope(columnId) : null);
