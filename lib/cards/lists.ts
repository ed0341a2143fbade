// Card lists held by the screens that host the card sheet: what a sheet write changes in them.

/** Merges a partial card into the card of the same id. */
export function mergeInto<C extends { id: string }>(list: readonly C[] | undefined, partial: { id: string }): C[] | undefined {
  return list?.map((c) => (c.id === partial.id ? { ...c, ...partial } : c));
}

export function removeFrom<C extends { id: string }>(list: readonly C[] | undefined, id: string): C[] | undefined {
  return list?.filter((c) => c.id !== id);
}
