// Search over every loaded card: the query, the project and label filters, and the recent queries.
import type { Card, Label } from '../records';

/** A card as search holds it: with its column's stored name and the project it was loaded from. */
export interface SearchCard extends Card {
  column_name: string;
  project_name: string;
  project_id: string;
}

export interface SearchFilter {
  query: string;
  projectName: string | null;
  labelId: string | null;
}

export function searchActive(f: SearchFilter): boolean {
  return f.query.trim() !== '' || f.projectName !== null || f.labelId !== null;
}

type Searchable = Pick<SearchCard, 'title' | 'description' | 'project_name' | 'labels'>;

// A card record is replaced, never changed, when it is edited: its lower-cased texts are worked out
// once per record rather than at every keystroke.
const lowered = new WeakMap<object, { title: string; description: string }>();

function lowerTexts(c: Searchable): { title: string; description: string } {
  let texts = lowered.get(c);
  if (!texts) {
    texts = { title: (c.title ?? '').toLowerCase(), description: (c.description ?? '').toLowerCase() };
    lowered.set(c, texts);
  }
  return texts;
}

/** Works out the cards' lower-cased texts ahead of the first keystroke, once per load. */
export function prepareSearch(cards: readonly Searchable[]): void {
  for (const c of cards) lowerTexts(c);
}

/** The results, in load order; none while the search is not active. */
export function matchCards<C extends Searchable>(cards: readonly C[], f: SearchFilter): C[] {
  if (!searchActive(f)) return [];
  const q = f.query.trim().toLowerCase();
  return cards.filter(
    (c) =>
      (q === '' || lowerTexts(c).title.includes(q) || lowerTexts(c).description.includes(q)) &&
      (f.projectName === null || c.project_name === f.projectName) &&
      (f.labelId === null || (c.labels ?? []).some((l) => l.id === f.labelId)),
  );
}

/** One choice per label id, in order of first occurrence; the last record met gives name and colour. */
export function labelChoices(cards: readonly Pick<Card, 'labels'>[]): Label[] {
  const byId = new Map<string, Label>();
  for (const c of cards) for (const l of c.labels ?? []) byId.set(l.id, l);
  return [...byId.values()];
}

export const HISTORY_KEY = 'orvel_search_history';
export const HISTORY_SIZE = 5;

/** The stored history: text entries only, anything else dropped; unreadable reads as empty. */
export function parseHistory(stored: string | null | undefined): string[] {
  if (typeof stored !== 'string') return [];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const v of value) if (typeof v === 'string' && !out.includes(v)) out.push(v);
  return out.slice(0, HISTORY_SIZE);
}

/** The history after saving a query: it goes first, its older copy goes, five at most. */
export function pushHistory(history: readonly string[], query: string): string[] {
  const q = query.trim();
  if (!q) return [...history];
  return [q, ...history.filter((h) => h !== q)].slice(0, HISTORY_SIZE);
}
