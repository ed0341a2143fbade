// Checklist bookkeeping of the card sheet. Each change is applied to the latest detail, and the
// counts are taken from that same new detail, so overlapping operations all survive.
import { CardDetailRecord, Checklist, ChecklistItem } from '../records';

export interface ChecklistCounts {
  checklist_total: number;
  checklist_done: number;
}

export function checklistCounts(checklists: readonly Checklist[]): ChecklistCounts {
  let total = 0;
  let done = 0;
  for (const c of checklists) {
    for (const i of c.items ?? []) {
      total++;
      if (i.is_done) done++;
    }
  }
  return { checklist_total: total, checklist_done: done };
}

/** Percent width of a progress bar; 0 without items. */
export function progressPercent(done: number, total: number): number {
  return total > 0 ? Math.round((100 * done) / total) : 0;
}

type D = CardDetailRecord;
const mapLists = (d: D, f: (c: Checklist) => Checklist): D => ({ ...d, checklists: d.checklists.map(f) });

export const checklistOps = {
  addChecklist: (d: D, c: Checklist): D => ({ ...d, checklists: [...d.checklists, { ...c, items: [] }] }),
  removeChecklist: (d: D, id: string): D => ({ ...d, checklists: d.checklists.filter((c) => c.id !== id) }),
  addItem: (d: D, checklistId: string, item: ChecklistItem): D =>
    mapLists(d, (c) => (c.id === checklistId ? { ...c, items: [...c.items, item] } : c)),
  patchItem: (d: D, itemId: string, patch: Partial<ChecklistItem>): D =>
    mapLists(d, (c) =>
      c.items.some((i) => i.id === itemId) ? { ...c, items: c.items.map((i) => (i.id === itemId ? { ...i, ...patch } : i)) } : c,
    ),
  removeItem: (d: D, itemId: string): D =>
    mapLists(d, (c) => (c.items.some((i) => i.id === itemId) ? { ...c, items: c.items.filter((i) => i.id !== itemId) } : c)),
};
