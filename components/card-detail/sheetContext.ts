// What the card sheet hands to its sections: the latest detail, how to change it, the call
// function (refusing writes locally in a read-only project) and the project context.
import type { ApiFn } from '../../lib/types';
import type { Palette } from '../../lib/theme';
import type { Activity, Card, CardDetailRecord, CardUpdate, Column, Comment, Label, ProjectMember } from '../../lib/records';

export interface SheetCtx {
  /** The summary the host handed in. */
  card: Card;
  detail: CardDetailRecord | null;
  /** True while the detail's load runs. */
  loading: boolean;
  /** When a load last delivered the detail (0 until then); local changes leave it alone. */
  detailLoadedAt: number;
  /** Applies a change to the latest detail at once and returns the new detail (null when none is held). */
  updateDetail: (change: (d: CardDetailRecord) => CardDetailRecord) => CardDetailRecord | null;
  /** Saves card fields (PATCH), merges the answer and reports it; true when the server took them. Never throws. */
  saveCardFields: (fields: CardUpdate) => Promise<boolean>;
  /** Loads the card's detail again and hands its fields back to the host; null when the load failed. */
  reloadCard: () => Promise<CardDetailRecord | null>;
  /**
   * After a failed write: when its outcome is unknown (it timed out, the server may have applied it),
   * reloads the card so the sheet shows what was made, and resolves to the reloaded detail; else null.
   */
  reloadIfUnknown: (err: unknown) => Promise<CardDetailRecord | null>;
  /** Loads the project's labels again; resolves to the new sorted list. */
  reloadProjectLabels: () => Promise<Label[]>;
  comments: Comment[];
  activities: Activity[];
  api: ApiFn;
  readOnly: boolean;
  owner: boolean;
  projectId: string;
  projectLabels: Label[];
  setProjectLabels: (labels: Label[]) => void;
  projectMembers: ProjectMember[];
  projectColumns: Column[];
  serverUrl: string;
  token: string;
  colors: Palette;
  t: (key: string, options?: Record<string, unknown>) => string;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  onCardDeleted: (cardId: string) => void;
  onNeedRefetch: () => void;
  onClose: () => void;
  bottomInset: number;
}

export const sectionLabel = { fontSize: 10, fontWeight: '700' as const, letterSpacing: 1.5 };
