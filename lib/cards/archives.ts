// The archive list's dates.

interface Timed {
  archived_at?: number | null;
  updated_at?: number | null;
  created_at?: number | null;
}

/** When the card was archived, as near as the answer tells: its archive time, its last change, its creation. */
export function archivedTime(card: Timed): number | null {
  for (const t of [card.archived_at, card.updated_at, card.created_at]) if (typeof t === 'number' && Number.isFinite(t)) return t;
  return null;
}

/** The French short date, whatever the interface language (07/03/2025). */
export function shortDate(ms: number): string {
  return new Date(ms).toLocaleDateString('fr-FR');
}
