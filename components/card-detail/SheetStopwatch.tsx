// The sheet's stopwatch: its own display format ("1h02m" / "02:05") and a 1 s ticker that runs
// only while the sheet shows a running stopwatch.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Pressable, StyleSheet, Text } from 'react-native';
import type { CardDetailRecord } from '../../lib/records';
import { stopwatchRoad } from '../../queries/cardDetail';
import { formatSheetTime, runningSeconds } from '../../lib/board/stopwatch';
import type { SheetCtx } from './sheetContext';
import { useBusy } from './useBusy';

export function useStopwatchTicker() {
  const [seconds, setSeconds] = useState(0);
  const ticker = useRef<ReturnType<typeof setInterval> | null>(null);
  const stopTicker = useCallback(() => {
    if (ticker.current) clearInterval(ticker.current);
    ticker.current = null;
  }, []);
  const startStopwatchTicker = useCallback(
    (total: number, startedAt: number) => {
      stopTicker();
      setSeconds(runningSeconds(total, startedAt, Date.now()));
      ticker.current = setInterval(() => setSeconds((s) => s + 1), 1000);
    },
    [stopTicker],
  );
  const continueFrom = useCallback(() => {
    stopTicker();
    ticker.current = setInterval(() => setSeconds((s) => s + 1), 1000);
  }, [stopTicker]);
  useEffect(() => stopTicker, [stopTicker]);
  return { seconds, setSeconds, startStopwatchTicker, stopTicker, continueFrom };
}

/** The stopwatch's display and actions; it sets itself up from every load of the detail and every record a write applied. */
export function useSheetStopwatch(ctx: SheetCtx) {
  const sw = useStopwatchTicker();
  const detailRef = useRef(ctx.detail);
  detailRef.current = ctx.detail;
  const setUp = (d: CardDetailRecord) => {
    if (d.stopwatch_started_at) sw.startStopwatchTicker(d.stopwatch_total ?? 0, d.stopwatch_started_at);
    else {
      sw.stopTicker();
      sw.setSeconds(d.stopwatch_total ?? 0);
    }
  };
  const setUpRef = useRef(setUp);
  setUpRef.current = setUp;
  useEffect(() => {
    const d = detailRef.current;
    if (ctx.detailLoadedAt && d) setUpRef.current(d);
    // A load sets the display up again, even when it brings what was shown.
  }, [ctx.detailLoadedAt]);

  const running = !!ctx.detail?.stopwatch_started_at;
  const busy = useBusy();
  const press = () => busy.run('press', send);
  const send = async () => {
    const d = ctx.detail;
    if (!d) return;
    // The display stays frozen while a stop is on its way; another press sends it again.
    if (running) sw.stopTicker();
    const r = await ctx.cardWrites.writeCard(stopwatchRoad(ctx.cardWrites, d.id, !running, sw.seconds));
    // Refused: the layer has said why, and the display goes back to what the server holds.
    if (r.outcome === 'refused' && detailRef.current) setUpRef.current(detailRef.current);
  };
  // Whatever record the card takes (a write's answer or its read-back alike), the display follows it.
  const shown = ctx.detail ? `${ctx.detail.stopwatch_started_at ?? ''}/${ctx.detail.stopwatch_total ?? ''}` : null;
  useEffect(() => {
    const d = detailRef.current;
    if (shown !== null && d) setUpRef.current(d);
  }, [shown]);
  return { seconds: sw.seconds, running, press, busy: busy.isBusy('press') };
}

export function SheetStopwatchBadge({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, readOnly, t } = ctx;
  const s = useSheetStopwatch(ctx);
  return (
    <Pressable
      disabled={readOnly || s.busy}
      aria-busy={s.busy || undefined}
      onPress={() => void s.press()}
      accessibilityRole="button"
      accessibilityLabel={t(s.running ? 'a11y.stopStopwatch' : 'a11y.startStopwatch', { time: formatSheetTime(s.seconds) })}
      style={[styles.pill, { backgroundColor: s.running ? c.dangerBg : c.surfaceAlt }, s.running && { borderWidth: 1, borderColor: c.border }]}
      testID="sheet-stopwatch"
    >
      <Text aria-hidden style={{ fontSize: 14, color: s.running ? c.brandText : c.textSecondary }} testID="sheet-stopwatch-glyph">
        {/* Marks the text fonts have, drawn in the colour given (the stop sign exists only as a colour emoji). */}
        {s.running ? '■' : '▶\uFE0E'}
      </Text>
      <Text style={{ fontSize: 13, fontWeight: '600', color: s.running ? c.brandText : c.textSecondary }} testID="sheet-stopwatch-time">
        {formatSheetTime(s.seconds)}
      </Text>
    </Pressable>
  );
}

export const pillStyle = { flexDirection: 'row' as const, alignItems: 'center' as const, gap: 6, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 7 };
const styles = StyleSheet.create({ pill: pillStyle });
