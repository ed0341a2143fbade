// What the card sheet hands to its sections: the latest detail, how to change it, the call
// function (refusing writes locally in a read-only project) and the project context.
import type { ApiFn } from '../../lib/types';
import type { Palette } from '../../lib/theme';
import type { Card, CardDetailRecord, Label, ProjectMember } from '../../lib/records';

export interface SheetCtx {
  detail: CardDetailRecord | null;
  /** Applies a change to the latest detail at once and returns the new detail (null when none is held). */
  updateDetail: (change: (d: CardDetailRecord) => CardDetailRecord) => CardDetailRecord | null;
  api: ApiFn;
  readOnly: boolean;
  projectId: string;
  projectLabels: Label[];
  setProjectLabels: (labels: Label[]) => void;
  projectMembers: ProjectMember[];
  serverUrl: string;
  token: string;
  colors: Palette;
  t: (key: string, options?: Record<string, unknown>) => string;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  bottomInset: number;
}

export const sectionLabel = { fontSize: 10, fontWeight: '700' as const, letterSpacing: 1.5 };
