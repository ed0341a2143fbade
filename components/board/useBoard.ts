// The board's data: the current project's columns with their cards, labels, members and flags.
// A load answers for the project it was started for; when that project is no longer current by
// then, the answer is dropped, so the board never shows (or posts into) another project's columns.
import { useCallback, useMemo, useRef, useState } from 'react';
import { makeApi } from '../../lib/api';
import { estProprietaireDuProjet } from '../../lib/cotisation';
import { asList, paths, sortLabels, type Card, type Column, type Label, type Project, type ProjectMember } from '../../lib/records';
import { mergeCard, removeCard, type BoardColumn } from '../../lib/board/columns';
import { useProjectStore } from '../../stores/project';

export interface HeldBoard {
  projectId: string | null;
  columns: BoardColumn[];
  labels: Label[];
  members: ProjectMember[];
  readOnly: boolean;
  owner: boolean;
}

export const EMPTY_BOARD: HeldBoard = { projectId: null, columns: [], labels: [], members: [], readOnly: false, owner: false };

export function useBoard(serverUrl: string, token: string, userId: string | null) {
  const [board, setBoard] = useState<HeldBoard>(EMPTY_BOARD);
  const [inFlight, setInFlight] = useState(0);
  const api = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);
  const apiRef = useRef(api);
  apiRef.current = api;
  const userRef = useRef(userId);
  userRef.current = userId;

  const loadBoard = useCallback(async () => {
    const pid = useProjectStore.getState().currentProjectId;
    if (!pid) return;
    const call = apiRef.current;
    setInFlight((n) => n + 1);
    try {
      const [project, labels] = await Promise.all([
        call<Project>('GET', paths.project(pid)),
        call<Label[]>('GET', paths.projectLabels(pid)),
      ]);
      if (project === null) return; // the session expired
      const columns = asList<Column>(project.columns);
      const cards = await Promise.all(columns.map((c) => call<Card[]>('GET', paths.columnCards(c.id))));
      if (useProjectStore.getState().currentProjectId !== pid) return;
      const members = asList<ProjectMember>(project.members);
      setBoard({
        projectId: pid,
        columns: columns.map((c, i) => ({ ...c, cards: asList<Card>(cards[i]) })),
        labels: sortLabels(asList<Label>(labels)),
        members,
        readOnly: project.read_only === true,
        owner: estProprietaireDuProjet(members, userRef.current),
      });
    } catch {
      // Silent here: the call function has shown its toast; the board keeps what it held.
    } finally {
      setInFlight((n) => n - 1);
    }
  }, []);

  const updateColumns = useCallback((change: (cols: BoardColumn[]) => BoardColumn[]) => {
    setBoard((b) => ({ ...b, columns: change(b.columns) }));
  }, []);

  const onCardUpdated = useCallback((partial: Partial<Card> & { id: string }) => updateColumns((cols) => mergeCard(cols, partial)), [updateColumns]);
  const onCardDeleted = useCallback((id: string) => updateColumns((cols) => removeCard(cols, id)), [updateColumns]);
  const renameHeldColumn = useCallback(
    (columnId: string, name: string) => updateColumns((cols) => cols.map((c) => (c.id === columnId ? { ...c, name } : c))),
    [updateColumns],
  );

  return { board, loading: inFlight > 0, api, loadBoard, onCardUpdated, onCardDeleted, renameHeldColumn };
}
