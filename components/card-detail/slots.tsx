// Places of the sheet for its sections. Each receives the sheet's context; the frame puts each one
// where it belongs, and those still to come render nothing yet.
import type { ReactNode } from 'react';
import { ChecklistAiButton, ImproveAiButton, LabelsAiButton } from './AiActions';
import type { SheetCtx } from './sheetContext';
import { ActivitySection } from './ActivitySection';
import { AttachmentsSection, CoverImage } from './AttachmentsSection';
import { CommentsSection } from './CommentsSection';

export interface SlotProps {
  ctx: SheetCtx;
}

/** The cover image, above the title. */
export function CoverSlot({ ctx }: SlotProps): ReactNode {
  return <CoverImage ctx={ctx} />;
}

/** The attachments, after the checklists. */
export function AttachmentsSlot({ ctx }: SlotProps): ReactNode {
  return <AttachmentsSection ctx={ctx} />;
}

/** The comments, after the members. */
export function CommentsSlot({ ctx }: SlotProps): ReactNode {
  return <CommentsSection ctx={ctx} />;
}

/** The activity log, after the comments. */
export function ActivitySlot({ ctx }: SlotProps): ReactNode {
  return <ActivitySection ctx={ctx} />;
}

/** The AI improvement button, after Cancel in the description editor; `read` gives the editor's text. */
export function AiDescriptionSlot({ ctx, blank, read, setText }: SlotProps & { blank: boolean; read: () => string; setText: (text: string) => void }): ReactNode {
  return <ImproveAiButton ctx={ctx} blank={blank} read={read} onText={setText} />;
}

/** The AI label suggestion, at the end of the labels row. */
export function AiLabelsSlot({ ctx }: SlotProps): ReactNode {
  return <LabelsAiButton ctx={ctx} />;
}

/** The AI checklist, beside "+ Checklist". */
export function AiChecklistSlot({ ctx }: SlotProps): ReactNode {
  return <ChecklistAiButton ctx={ctx} />;
}
