// Stopwatch arithmetic and its two display formats.

const two = (n: number) => String(n).padStart(2, '0');

/** The tile's format: h:mm:ss, the hours only when above 0. */
export function formatTileTime(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  return h > 0 ? `${h}:${two(m)}:${two(r)}` : `${two(m)}:${two(r)}`;
}

/** The sheet's format: "1h02m" from an hour on, else "mm:ss". */
export function formatSheetTime(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  return h > 0 ? `${h}h${two(m)}m` : `${two(m)}:${two(r)}`;
}

/** Seconds to show for a run started at `startedAt` with `total` already accumulated. */
export function runningSeconds(total: number | null | undefined, startedAt: number, now: number): number {
  return (total ?? 0) + Math.max(0, Math.floor((now - startedAt) / 1000));
}
