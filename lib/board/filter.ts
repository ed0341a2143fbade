// The board's card filter: labels by OR, members by OR, the two together by AND.
import { Card } from '../records';

export interface CardFilter {
  labelIds: ReadonlySet<string>;
  memberIds: ReadonlySet<string>;
}

export function filterActive(f: CardFilter): boolean {
  return f.labelIds.size > 0 || f.memberIds.size > 0;
}

export function passesFilter(card: Card, f: CardFilter): boolean {
  const labelsOk = f.labelIds.size === 0 || (card.labels ?? []).some((l) => f.labelIds.has(l.id));
  const membersOk = f.memberIds.size === 0 || (card.members ?? []).some((m) => f.memberIds.has(m.id));
  return labelsOk && membersOk;
}

export function toggleInSet(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}
