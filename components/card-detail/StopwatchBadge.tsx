// The running stopwatch on a board tile: counts on from when it was first shown.
import { useEffect, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { StyleSheet, Text, View } from 'react-native';
import { useColors } from '../../lib/theme';
import { formatTileTime, runningSeconds } from '../../lib/board/stopwatch';

export function StopwatchBadge({ total, startedAt }: { total?: number | null; startedAt: number }) {
  const c = useColors();
  // Computed once: later changes of the card's fields do not reset a shown badge.
  const [seconds, setSeconds] = useState(() => runningSeconds(total, startedAt, Date.now()));
  useEffect(() => {
    const timer = setInterval(() => setSeconds((s) => s + 1), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <View style={styles.row} testID="stopwatch-badge">
      <Feather name="play-circle" size={11} color={c.brand} />
      <Text style={[styles.text, { color: c.brand }]}>{formatTileTime(seconds)}</Text>
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', gap: 3 },
  text: { fontSize: 11, fontWeight: '700', fontVariant: ['tabular-nums'] },
});

export default StopwatchBadge;
