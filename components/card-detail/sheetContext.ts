// What the card sheet hands to its sections: the latest detail, how to change it, the call
// function (refusing writes locally in a read-only project) and the project context.
import type { ApiFn } from '../../lib/types';
import type { CreateWrites } from '../../queries/creates';
import type { CardWrites } from '../../queries/cardDetail';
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
  /**
   * Saves card fields (PATCH) on the card's scope; true when the server took them (an answer lost on the way counts
   * once the card, read back, holds them). `editor`: closed on the answer only while it still holds what was sent.
   * Never throws.
   */
  saveCardFields: (fields: CardUpdate, editor?: { holds: () => boolean; close: () => void }) => Promise<boolean>;
  /** Loads the card's detail again and hands its fields back to the host; null when the load failed. */
  reloadCard: () => Promise<CardDetailRecord | null>;
  /** The card's writes (`writeCard`), its record put on screen (`applyDetail`), the raw layer (`write`). */
  cardWrites: CardWrites;
  /** The creates of this opening (comments, checklists, items, labels, attachments), under the shared rules. */
  writes: CreateWrites;
  /** How many of the sheet's fields hold typed text not yet sent. */
  unsent: { current: number };
  /** Loads the comments again (the sheet shows them); null when the load failed. */
  reloadComments: () => Promise<Comment[] | null>;
  /** The signed-in user's name, the author of the comments written here. */
  userName: string | null;
  /** Loads the project's labels again; resolves to the new sorted list, null when the load failed. */
  reloadProjectLabels: () => Promise<Label[] | null>;
  comments: Comment[];
  activities: Activity[];
  api: ApiFn;
  /** The same, without toasts: for read-backs. */
  silentApi: ApiFn;
  readOnly: boolean;
  owner: boolean;
  projectId: string;
  projectLabels: Label[];
  /** Changes the project's labels as the sheet holds them (kept sorted). */
  setProjectLabels: (change: (labels: Label[]) => Label[]) => void;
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
  /** Closes the sheet if it still shows this card (a write's follow-up). */
  closeIfShown: () => void;
  /** Where the card's own writes (fields, moves, deletion) say the server's refusal. */
  refusalNotice: (text: string, error: unknown) => void;
  bottomInset: number;
}

export const sectionLabel = { fontSize: 10, fontWeight: '700' as const, letterSpacing: 1.5 };
