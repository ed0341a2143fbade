// The running stopwatch on a board tile: counts on from when it was first shown.
import { useEffect, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { StyleSheet, Text, View } from 'react-native';
import { useColors } from '../../session/theme';
import { formatTileTime, runningSeconds } from '../../lib/board/stopwatch';

export function StopwatchBadge({ total, startedAt }: { total?: number | null; startedAt: number }) {
  const c = useColors();
  // Computed once: later changes of the card's fields do not reset a shown badge.
  const [start] = useState(() => ({ seconds: runningSeconds(total, startedAt, Date.now()), at: Date.now() }));
  const [now, setNow] = useState(start.at);
  const box = useRef<View>(null);
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | null = null;
    const tick = (on: boolean) => {
      if (timer) clearInterval(timer);
      timer = null;
      if (!on) return;
      setNow(Date.now());
      timer = setInterval(() => setNow(Date.now()), 1000);
    };
    // A tile on a page out of sight does not tick: each second's redraw costs the web view
    // several per cent of a CPU for nothing anyone sees.
    tick(true);
    const node = box.current as unknown;
    if (typeof IntersectionObserver === 'undefined' || !(node instanceof Element)) return () => tick(false);
    const sight = new IntersectionObserver((entries) => tick(entries[entries.length - 1].isIntersecting));
    sight.observe(node);
    return () => {
      sight.disconnect();
      tick(false);
    };
  }, []);
  const seconds = start.seconds + Math.max(0, Math.floor((now - start.at) / 1000));
  return (
    <View ref={box} style={styles.row} testID="stopwatch-badge">
      <Feather name="play-circle" size={11} color={c.brand} />
      <Text style={[styles.text, { color: c.brandText }]}>{formatTileTime(seconds)}</Text>
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', gap: 3 },
  text: { fontSize: 11, fontWeight: '700', fontVariant: ['tabular-nums'] },
});

export default StopwatchBadge;
