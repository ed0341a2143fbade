// The quick-add row's AI button and the board's drafting state: the note typed in the row becomes
// a whole card (title, description, checklist, labels) in the row's column.
import { useEffect, useRef, useState } from 'react';
import i18n from '../../i18n';
import { completeDraftedCard, generateTaskWithAi, NotSavedError, type DraftInput, type TaskDraft } from '../../lib/ai/generateTask';
import { aiLanguageCode } from '../../lib/ai/prompts';
import { useCotisation } from '../../session/cotisation';
import type { Label } from '../../lib/records';
import type { BoardColumn } from '../../lib/board/columns';
import { settleUnknownWrite } from '../../lib/writeOutcome';
import type { Palette } from '../../lib/theme';
import { showToast } from '../../stores/toast';
import type { ApiFn } from '../../lib/types';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore } from '../../stores/project';
import WandButton from '../ai/WandButton';

export interface AiTaskDraftingDeps {
  api: ApiFn;
  columns: readonly BoardColumn[];
  /** The board's labels, sorted by name. */
  labels: readonly Label[];
  /** Closes the quick-add row and clears its text. */
  closeRow: () => void;
  /** Closes the row only while it still holds that note on that column. */
  closeRowIfHolding: (columnId: string, note: string) => void;
  loadBoard: () => unknown;
  /** Marks the end of each phase, for the benchmark. */
  onPhase?: DraftInput['onPhase'];
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

interface PendingDraft {
  draft: TaskDraft;
  findCard: () => Promise<string | null>;
  stop: AbortController;
}

/** The board's AI busy flag and the drafting that sets it. */
export function useAiTaskDrafting(deps: AiTaskDraftingDeps) {
  const { peutUtiliser } = useCotisation();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const depsRef = useRef(deps);
  depsRef.current = deps;
  // Drafted cards whose creation got no answer, by column and note: pressing again finds them, not a second card.
  const pending = useRef(new Map<string, PendingDraft>()).current;
  useEffect(() => () => pending.forEach((p) => p.stop.abort()), [pending]);

  const failed = (error: unknown) =>
    showToast(i18n.t(error instanceof NotSavedError ? 'common.maybeNotSaved' : 'cardDetail.aiError'), 'error');

  /** The card exists: its parts are added, and the row closes (after a late find, only if it still holds the note). */
  const finish = async (cardId: string, draft: TaskDraft, columnId: string, note: string, late: boolean) => {
    const d = depsRef.current;
    try {
      await completeDraftedCard(d.api, cardId, draft, d.labels);
    } catch (error) {
      useProjectStore.getState().setPendingCard(cardId);
      failed(error);
    }
    const now = depsRef.current;
    if (late) now.closeRowIfHolding(columnId, note);
    else now.closeRow();
    void now.loadBoard();
  };

  const settleLate = (key: string, p: PendingDraft, columnId: string, note: string) => {
    let found: string | null = null;
    void settleUnknownWrite({
      check: async () => !!(found = await p.findCard()),
      signal: p.stop.signal,
      lateReadsMs: depsRef.current.lateReadsMs,
      onLateApplied: () => {
        if (pending.get(key) !== p || !found) return;
        pending.delete(key);
        void finish(found, p.draft, columnId, note, true);
      },
    });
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
    const key = columnId + '\n' + note;
    try {
      const kept = pending.get(key);
      if (kept) {
        const id = await kept.findCard().catch(() => null);
        if (id) {
          kept.stop.abort();
          pending.delete(key);
          await finish(id, kept.draft, columnId, note, false);
          return;
        }
      }
      const store = useProjectStore.getState();
      const outcome = await generateTaskWithAi({
        api: d.api,
        note,
        columnId,
        before: new Set(column.cards.map((k) => k.id)),
        labels: d.labels,
        project: { id: store.currentProjectId, ownerType: store.currentProjectOwnerType, ownerId: store.currentProjectOwnerId },
        communityAllowed: usePrefsStore.getState().prefs.useCommunityAi === 'true',
        enabled: peutUtiliser,
        language: aiLanguageCode(),
        checklistDefaultTitle: i18n.t('cardDetail.checklistDefaultTitle'),
        onPhase: d.onPhase,
      });
      const now = depsRef.current;
      if (outcome.kind === 'noConfig') {
        showToast(i18n.t('cardDetail.aiConfigMissing'), 'error');
      } else if (outcome.kind === 'done') {
        kept?.stop.abort();
        pending.delete(key);
        now.closeRow();
        void now.loadBoard();
      } else if (outcome.kind === 'notShown') {
        // The note stays; a later read that finds the card completes it.
        kept?.stop.abort();
        const p: PendingDraft = { draft: outcome.draft, findCard: outcome.findCard, stop: new AbortController() };
        pending.set(key, p);
        showToast(i18n.t('common.maybeNotSaved'), 'error');
        settleLate(key, p, columnId, note);
      } else if (outcome.cardId) {
        // The card exists: show it rather than leave the note for a second card.
        now.closeRow();
        useProjectStore.getState().setPendingCard(outcome.cardId);
        void now.loadBoard();
        failed(outcome.error);
      } else {
        failed(outcome.error);
      }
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
