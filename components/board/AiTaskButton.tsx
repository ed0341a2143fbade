// The quick-add row's AI button and the board's drafting state: the note typed in the row becomes
// a whole card (title, description, checklist, labels) in the row's column.
import { useRef, useState } from 'react';
import i18n from '../../i18n';
import { NotSavedError, type DraftInput, type TaskDraft } from '../../lib/ai/generateTask';
import { useAiDrafts } from '../../queries/aiDraft';
import { aiLanguageCode } from '../../lib/ai/prompts';
import { useCotisation } from '../../session/cotisation';
import type { Card, Label } from '../../lib/records';
import type { BoardColumn } from '../../lib/board/columns';
import type { Palette } from '../../lib/theme';
import { showToast } from '../../stores/toast';
import type { ApiOptions } from '../../lib/types';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore } from '../../stores/project';
import WandButton from '../ai/WandButton';
import { isSaid } from '../../lib/notices';

export interface AiTaskDraftingDeps {
  columns: readonly BoardColumn[];
  /** The board's labels, sorted by name. */
  labels: readonly Label[];
  /** Closes the quick-add row and clears its text. */
  closeRow: () => void;
  /** Whether the row is open on that column and holds that note. */
  rowHolds: (columnId: string, note: string) => boolean;
  /** Lists a column from the server (the board shows what it read); null when it cannot be read. */
  reloadColumn: (columnId: string, options?: ApiOptions) => Promise<Card[] | null>;
  loadBoard: () => unknown;
  /** Marks the end of each phase, for the benchmark. */
  onPhase?: DraftInput['onPhase'];
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

/** The board's AI busy flag and the drafting that sets it. */
export function useAiTaskDrafting(deps: AiTaskDraftingDeps) {
  const { peutUtiliser } = useCotisation();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const depsRef = useRef(deps);
  depsRef.current = deps;
  const drafts = useAiDrafts(deps.lateReadsMs);
  // Drafted cards whose creation got no answer, by note: found later, they get that draft's parts.
  const pendingDrafts = useRef(new Map<string, TaskDraft>()).current;

  // A part that may not have been saved: the write layer has said so.
  const failed = (error: unknown) => {
    if (!(error instanceof NotSavedError) && !isSaid(error)) showToast(i18n.t('cardDetail.aiError'), 'error');
  };

  /** A card found late: its parts are added and the board shows it. */
  const completeLate = async (cardId: string, draft: TaskDraft) => {
    try {
      await drafts.complete(cardId, draft, depsRef.current.labels);
    } catch (error) {
      useProjectStore.getState().setPendingCard(cardId);
      failed(error);
    }
    void depsRef.current.loadBoard();
  };

  const draft = async (text: string, columnId: string | null, blurField: () => void) => {
    const note = text.trim();
    if (!note || busyRef.current) return;
    const d = depsRef.current;
    const column = d.columns.find((c) => c.id === columnId);
    if (!columnId || !column) return;
    blurField();
    busyRef.current = true;
    setBusy(true);
    try {
      const store = useProjectStore.getState();
      const outcome = await drafts.generate(
        {
          note,
          columnId,
          labels: d.labels,
          project: { id: store.currentProjectId, ownerType: store.currentProjectOwnerType, ownerId: store.currentProjectOwnerId },
          communityAllowed: usePrefsStore.getState().prefs.useCommunityAi === 'true',
          enabled: peutUtiliser,
          language: aiLanguageCode(),
          checklistDefaultTitle: i18n.t('cardDetail.checklistDefaultTitle'),
          onPhase: d.onPhase,
        },
        {
          list: () => depsRef.current.reloadColumn(columnId, { silent: true }),
          known: () => depsRef.current.columns.find((c) => c.id === columnId)?.cards.map((k) => k.id) ?? [],
          holds: () => depsRef.current.rowHolds(columnId, note),
          clear: () => depsRef.current.closeRow(),
          drafts: pendingDrafts,
          onLateCard: (cardId, kept) => void completeLate(cardId, kept),
        },
      );
      const now = depsRef.current;
      if (outcome.kind === 'noConfig') {
        showToast(i18n.t('cardDetail.aiConfigMissing'), 'error');
      } else if (outcome.kind === 'done') {
        void now.loadBoard();
      } else if (outcome.kind === 'failed' && outcome.cardId) {
        // The card exists: show it rather than leave the note for a second card.
        now.closeRow();
        useProjectStore.getState().setPendingCard(outcome.cardId);
        void now.loadBoard();
        failed(outcome.error);
      } else if (outcome.kind === 'failed') {
        failed(outcome.error);
      }
      // notShown and unchecked: the note stays, and the user has been told.
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  return { busy, draft, available: peutUtiliser };
}

export interface AiTaskButtonProps {
  /** The note is blank. */
  blank: boolean;
  busy: boolean;
  colors: Palette;
  label: string;
  onPress: () => void;
}

/** Disabled while the note is blank or a draft runs. */
export function AiTaskButton({ blank, busy, colors, label, onPress }: AiTaskButtonProps) {
  return <WandButton size={28} busy={busy} disabled={blank} onPress={onPress} label={label} colors={colors} testID="ai-draft" />;
}
