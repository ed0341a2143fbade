// Links of the app's own scheme, as the shell hands them over (the launch URL or a later one).

/** The first of `urls` parsed, when it is an "orvel://{host}…" link; else null. */
export function firstAppLink(urls: readonly string[] | null | undefined, host: string): URL | null {
  const first = urls?.[0];
  if (!first) return null;
  let url: URL;
  try {
    url = new URL(first);
  } catch {
    return null;
  }
  return url.protocol === 'orvel:' && url.host === host ? url : null;
}
