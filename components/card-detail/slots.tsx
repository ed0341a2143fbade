// Empty places of the sheet for the sections still to come. Each receives the sheet's context and
// renders nothing yet; the frame already puts each one where it belongs.
import type { ReactNode } from 'react';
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
export function AiDescriptionSlot(_: SlotProps & { text: string; setText: (text: string) => void }): ReactNode {
  return null;
}

/** The AI label suggestion, at the end of the labels row. */
export function AiLabelsSlot(_: SlotProps): ReactNode {
  return null;
}

/** The AI checklist, beside "+ Checklist". */
export function AiChecklistSlot(_: SlotProps): ReactNode {
  return null;
}
