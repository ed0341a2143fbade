// A card's checklists and their items, which the card's detail holds: new ones are creates, and each change to a
// checklist or an item runs in that record's scope, read back through the card.
import { checklistOps } from '../lib/board/checklists';
import { cardEndpoints, type CardDetailRecord, type Checklist, type ChecklistItem } from '../lib/records';
import { isOutcomeUnknown } from '../lib/api';
import type { CreateRoad } from './creates';
import { sayMaybeNotSaved, sayRefusal } from './write';
import type { ApiFn } from '../lib/types';
import type { CardRoad, CardWrites } from './cardDetail';
import { recordScope } from './write';

const itemIn = (d: CardDetailRecord, id: string) => d.checklists.flatMap((c) => c.items).find((i) => i.id === id);

/** The roads of one card's checklists; `api` sends the creates, `reload` reads the card back (null when unreadable). */
export function checklistRoads(api: ApiFn, w: Pick<CardWrites, 'changed'>, reload: () => Promise<CardDetailRecord | null>) {
  const ep = cardEndpoints(api);
  return {
    createChecklist: (cardId: string, title: string, known: () => Iterable<string>, rest: Pick<CreateRoad<Checklist>, 'show' | 'holds' | 'clear'> = {}): CreateRoad<Checklist> => ({
      target: 'checklists:' + cardId,
      fields: { title },
      send: () => ep.createChecklist(cardId, title),
      list: async () => (await reload())?.checklists ?? null,
      id: (c) => c.id,
      known,
      ...rest,
    }),

    addItem: (checklistId: string, text: string, known: () => Iterable<string>, rest: Pick<CreateRoad<ChecklistItem>, 'show' | 'holds' | 'clear'>): CreateRoad<ChecklistItem> => ({
      target: 'items:' + checklistId,
      fields: { text },
      send: () => ep.addItem(checklistId, text),
      list: async () => {
        const d = await reload();
        return d ? (d.checklists.find((c) => c.id === checklistId)?.items ?? null) : null;
      },
      id: (i) => i.id,
      known,
      ...rest,
    }),

    deleteChecklist: (checklistId: string): CardRoad => ({
      scope: recordScope('checklist', checklistId),
      deletes: true,
      send: async (call) => {
        await cardEndpoints(call).deleteChecklist(checklistId);
        return w.changed((d) => checklistOps.removeChecklist(d, checklistId));
      },
      shows: (d) => !d.checklists.some((c) => c.id === checklistId),
    }),

    setItemDone: (itemId: string, want: 0 | 1): CardRoad => ({
      scope: recordScope('item', itemId),
      fields: ['is_done'],
      send: async (call) => {
        const answer = await cardEndpoints(call).setItemDone(itemId, want);
        const isDone = answer && typeof answer.is_done === 'number' ? answer.is_done : want;
        return w.changed((d) => checklistOps.patchItem(d, itemId, { is_done: isDone }));
      },
      shows: (d) => (itemIn(d, itemId)?.is_done ? 1 : 0) === want,
    }),

    /** Renames an item; the editor closes only while it still holds `text`. */
    setItemText: (itemId: string, text: string, editor: Pick<CardRoad, 'holds' | 'close' | 'onRefusal'>): CardRoad => ({
      scope: recordScope('item', itemId),
      fields: ['text'],
      send: async (call) => {
        const answer = await cardEndpoints(call).setItemText(itemId, text);
        const sent = answer && typeof answer.text === 'string' ? answer.text : text;
        return w.changed((d) => checklistOps.patchItem(d, itemId, { text: sent }));
      },
      shows: (d) => itemIn(d, itemId)?.text === text,
      ...editor,
    }),

    deleteItem: (itemId: string): CardRoad => ({
      scope: recordScope('item', itemId),
      deletes: true,
      send: async (call) => {
        await cardEndpoints(call).deleteItem(itemId);
        return w.changed((d) => checklistOps.removeItem(d, itemId));
      },
      shows: (d) => !itemIn(d, itemId),
    }),
  };
}

/**
 * Adds items to a checklist all at once (the AI checklist); each settles on its own. An item whose answer never
 * said what happened is looked for in the card read back (`readBack`); `lost`: some item does not show there (or
 * the card could not be read), and the user has been told the items may not have been saved.
 */
export async function addItemsAtOnce(
  api: ApiFn,
  checklistId: string,
  texts: readonly string[],
  readBack: () => Promise<CardDetailRecord | null>,
): Promise<{ created: ChecklistItem[]; lost: boolean }> {
  const ep = cardEndpoints(api);
  const settled = await Promise.allSettled(texts.map((text) => ep.addItem(checklistId, text)));
  const created = settled.flatMap((s) => (s.status === 'fulfilled' && s.value ? [s.value as ChecklistItem] : []));
  const refused = settled.flatMap((s) => (s.status === 'rejected' && !isOutcomeUnknown(s.reason) ? [s.reason] : []));
  // Items refused alike are said once.
  if (refused.length > 0) sayRefusal(refused[0]);
  const unknown = texts.filter((_, i) => settled[i].status === 'rejected' && isOutcomeUnknown((settled[i] as PromiseRejectedResult).reason));
  if (unknown.length === 0) return { created, lost: false };
  const card = await readBack().catch(() => null);
  const items = card?.checklists.find((c) => c.id === checklistId)?.items ?? null;
  const shown = (text: string) => !!items && items.some((it) => it.text.trim() === text.trim());
  const lost = !unknown.every(shown);
  if (lost) sayMaybeNotSaved();
  return { created, lost };
}
