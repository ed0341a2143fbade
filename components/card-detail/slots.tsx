// Places of the sheet for the sections built on their own. Each receives the sheet's context; those
// still to come render nothing yet. The frame already puts each one where it belongs.
import type { ReactNode } from 'react';
import { ChecklistAiButton, ImproveAiButton, LabelsAiButton } from './AiActions';
import type { SheetCtx } from './sheetContext';

export interface SlotProps {
  ctx: SheetCtx;
}

/** The cover image, above the title. */
export function CoverSlot(_: SlotProps): ReactNode {
  return null;
}

/** The attachments, after the checklists. */
export function AttachmentsSlot(_: SlotProps): ReactNode {
  return null;
}

/** The comments, after the members. */
export function CommentsSlot(_: SlotProps): ReactNode {
  return null;
}

/** The activity log, after the comments. */
export function ActivitySlot(_: SlotProps): ReactNode {
  return null;
}

/** The AI improvement button, after Cancel in the description editor; `text` is the editor's text. */
export function AiDescriptionSlot({ ctx, text, setText }: SlotProps & { text: string; setText: (text: string) => void }): ReactNode {
  return <ImproveAiButton ctx={ctx} text={text} onText={setText} />;
}

/** The AI label suggestion, at the end of the labels row. */
export function AiLabelsSlot({ ctx }: SlotProps): ReactNode {
  return <LabelsAiButton ctx={ctx} />;
}

/** The AI checklist, beside "+ Checklist". */
export function AiChecklistSlot({ ctx }: SlotProps): ReactNode {
  return <ChecklistAiButton ctx={ctx} />;
}
