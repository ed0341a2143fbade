// The quick-add row's AI button and the board's drafting state: the note typed in the row becomes
// a whole card (title, description, checklist, labels) in the row's column.
import { useRef, useState } from 'react';
import i18n from '../../i18n';
import { generateTaskWithAi, type DraftInput } from '../../lib/ai/generateTask';
import { aiLanguageCode } from '../../lib/ai/prompts';
import { useCotisation } from '../../lib/cotisation';
import type { Column, Label } from '../../lib/records';
import type { Palette } from '../../lib/theme';
import { showToast } from '../../lib/toast';
import type { ApiFn } from '../../lib/types';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore } from '../../stores/project';
import WandButton from '../ai/WandButton';

export interface AiTaskDraftingDeps {
  api: ApiFn;
  columns: readonly Column[];
  /** The board's labels, sorted by name. */
  labels: readonly Label[];
  /** Closes the quick-add row and clears its text. */
  closeRow: () => void;
  loadBoard: () => unknown;
  /** Marks the end of each phase, for the benchmark. */
  onPhase?: DraftInput['onPhase'];
}

/** The board's AI busy flag and the drafting that sets it. */
export function useAiTaskDrafting(deps: AiTaskDraftingDeps) {
  const { peutUtiliser } = useCotisation();
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const depsRef = useRef(deps);
  depsRef.current = deps;

  const draft = async (text: string, columnId: string | null, blurField: () => void) => {
    const note = text.trim();
    if (!note || busyRef.current) return;
    const d = depsRef.current;
    if (!columnId || !d.columns.some((c) => c.id === columnId)) return;
    blurField();
    busyRef.current = true;
    setBusy(true);
    try {
      const store = useProjectStore.getState();
      const outcome = await generateTaskWithAi({
        api: d.api,
        note,
        columnId,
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
        now.closeRow();
        void now.loadBoard();
      } else if (outcome.cardId) {
        // The card exists: show it rather than leave the note for a second card.
        now.closeRow();
        useProjectStore.getState().setPendingCard(outcome.cardId);
        void now.loadBoard();
        showToast(i18n.t('cardDetail.aiError'), 'error');
      } else {
        showToast(i18n.t('cardDetail.aiError'), 'error');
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
