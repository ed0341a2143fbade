// The card sheet's AI actions: improve the description being edited, suggest labels from the
// project's labels, and write a checklist. Each resolves the configuration of the card's own
// project, and drops its result when the sheet shows another card by the time it answers.
import { useEffect, useRef, useState } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import i18n from '../../i18n';
import type { ChatRequest } from '../../lib/ai/config';
import { askCardAi } from '../../queries/ai';
import {
  aiLanguageCode,
  checklistItems,
  checklistRequest,
  improveDescriptionRequest,
  matchLabels,
  parseAnswerObject,
  suggestLabelsRequest,
  textList,
  textMember,
} from '../../lib/ai/prompts';
import { useCotisation } from '../../session/cotisation';
import type { CardDetailRecord, Checklist } from '../../lib/records';
import { addItemsAtOnce, checklistRoads } from '../../queries/checklists';
import { showToast } from '../../stores/toast';
import WandButton from '../ai/WandButton';
import { reportChecklistCounts } from './ChecklistsSection';
import { labelOps } from './LabelsSection';
import type { SheetCtx } from './sheetContext';
import { isSaid } from '../../lib/notices';
import { isCreated } from '../../queries/creates';

/** Resolves the configuration of the card's project and sends one chat request. */
const askAi = (client: QueryClient, ctx: SheetCtx, detail: CardDetailRecord, enabled: boolean, request: ChatRequest) =>
  askCardAi(client, ctx.cardWrites.session, ctx.api, detail.project_id || ctx.projectId, enabled, request);

/** The sheet's latest context, its mounted state, and the busy flag of one action. */
function useAction(ctx: SheetCtx) {
  const ctxRef = useRef(ctx);
  ctxRef.current = ctx;
  const client = useQueryClient();
  const mounted = useRef(true);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  /** Runs one action for the card shown now; `stillShown` tells whether that card is still the one on screen. */
  const run = async (body: (detail: CardDetailRecord, stillShown: () => boolean) => Promise<void>) => {
    const detail = ctxRef.current.detail;
    if (!detail || busyRef.current) return;
    const startId = detail.id;
    const stillShown = () => mounted.current && ctxRef.current.detail?.id === startId;
    busyRef.current = true;
    setBusy(true);
    try {
      await body(detail, stillShown);
    } catch (error) {
      if (stillShown() && !isSaid(error)) showToast(i18n.t('cardDetail.aiError'), 'error');
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(false);
    }
  };
  return { ctxRef, client, busy, run };
}

function missing() {
  showToast(i18n.t('cardDetail.aiConfigMissing'), 'error');
}

/** In the description editor's button row: replaces the editor's text with the improved one, unsaved. */
export function ImproveAiButton({ ctx, blank, read, onText }: { ctx: SheetCtx; blank: boolean; read: () => string; onText: (text: string) => void }) {
  const { peutUtiliser } = useCotisation();
  const { client, busy, run } = useAction(ctx);
  if (!peutUtiliser) return null;
  const press = () => {
    if (read().trim() === '') return;
    void run(async (detail, stillShown) => {
      const sent = read();
      const out = await askAi(client, ctx, detail, peutUtiliser, improveDescriptionRequest(detail.title, sent, aiLanguageCode()));
      if (out.kind === 'noConfig') return missing();
      const improved = (out.content ?? '').trim();
      // The user may have typed on, or closed the editor, while the model wrote.
      if (improved && stillShown() && read() === sent) onText(improved);
    });
  };
  return <WandButton size={28} busy={busy} disabled={blank} onPress={press} label={ctx.t('cardDetail.improveAI')} colors={ctx.colors} testID="ai-improve" />;
}

/** At the end of the labels row: adds the project labels the model picks, one after the other. */
export function LabelsAiButton({ ctx }: { ctx: SheetCtx }) {
  const { peutUtiliser } = useCotisation();
  const { ctxRef, client, busy, run } = useAction(ctx);
  if (ctx.readOnly || !peutUtiliser || ctx.projectLabels.length === 0) return null;
  const press = () =>
    void run(async (detail, stillShown) => {
      const offered = ctxRef.current.projectLabels;
      if (offered.length === 0) return;
      const out = await askAi(client, ctx, detail, peutUtiliser, suggestLabelsRequest(detail.title, detail.description, offered));
      if (out.kind === 'noConfig') return missing();
      const names = textList(parseAnswerObject(out.content).labels);
      const matches = matchLabels(offered, names);
      if (!stillShown()) return;
      if (matches.length === 0) return void showToast(i18n.t('cardDetail.aiNoLabels'), 'error');
      for (const label of matches) {
        if (!stillShown()) return;
        await labelOps(ctxRef.current).addCardLabel(label);
      }
    });
  return <WandButton size={24} busy={busy} disabled={false} onPress={press} label={ctx.t('cardDetail.generateLabelsAI')} colors={ctx.colors} testID="ai-labels" />;
}

/** Beside "+ Checklist": creates the model's checklist, its items in parallel, shown in the model's order. */
export function ChecklistAiButton({ ctx }: { ctx: SheetCtx }) {
  const { peutUtiliser } = useCotisation();
  const { ctxRef, client, busy, run } = useAction(ctx);
  if (ctx.readOnly || !peutUtiliser) return null;
  const press = () =>
    void run(async (detail, stillShown) => {
      const labels = detail.labels ?? [];
      const out = await askAi(client, ctx, detail, peutUtiliser, checklistRequest(detail.title, detail.description, labels, aiLanguageCode()));
      if (out.kind === 'noConfig') return missing();
      const answer = parseAnswerObject(out.content);
      const items = checklistItems(answer.items);
      if (items.length === 0) {
        if (stillShown()) showToast(i18n.t('cardDetail.aiNoItems'), 'error');
        return;
      }
      const title = textMember(answer.title) || detail.title;
      const roads = checklistRoads(ctx.api, ctxRef.current.cardWrites, () => ctxRef.current.reloadCard());
      const made = await ctx.writes.press<Checklist>(
        roads.createChecklist(detail.id, title, () => ctxRef.current.detail?.checklists.map((c) => c.id) ?? detail.checklists.map((c) => c.id)),
      );
      // Not confirmed: the user has been told, and a late read shows it.
      if (made.outcome === 'refused' && !isSaid(made.error)) throw made.error;
      if (!isCreated(made)) return;
      const checklist = made.record;
      if (!checklist || typeof checklist.id !== 'string') throw new Error('No checklist in the answer');
      let readBack: CardDetailRecord | null = null;
      const { created, lost } = await addItemsAtOnce(ctx.api, checklist.id, items, async () => (readBack = await ctxRef.current.reloadCard()));
      // What was created stays on screen, so pressing again does not make a second checklist; items whose answer
      // was lost were read back with the card, which the sheet then shows.
      if (stillShown()) {
        if (!readBack) {
          reportChecklistCounts(
            ctxRef.current,
            ctxRef.current.updateDetail((d) =>
              d.checklists.some((c) => c.id === checklist.id) ? d : { ...d, checklists: [...d.checklists, { ...checklist, items: created }] },
            ),
          );
        }
      }
      // Lost answers: the user has been told already.
      if (created.length < items.length && !lost) throw new Error('Some items were not created');
    });
  return (
    <WandButton size={36} busy={busy} disabled={false} onPress={press} label={ctx.t('cardDetail.generateAI')} colors={ctx.colors} testID="ai-checklist" style={{ marginTop: 10 }} />
  );
}
