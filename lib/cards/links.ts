// The card id of a card link route, as the router hands it.

/** The id to open: the first value when the router gives several, none when empty. */
export function cardLinkId(param: string | string[] | null | undefined): string | null {
  const v = Array.isArray(param) ? param[0] : param;
  return typeof v === 'string' && v !== '' ? v : null;
}
