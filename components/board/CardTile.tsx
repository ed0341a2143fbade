// One card on a board page.
import { memo } from 'react';
import { Feather } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { focusItem } from '../../lib/actionFocus';
import AuthImage from '../AuthImage';
import { StopwatchBadge } from '../card-detail/StopwatchBadge';
import { textOnTint, type Palette } from '../../lib/theme';
import { paths, sortLabels, type Card } from '../../lib/records';
import { formatDueShort } from '../../lib/board/due';

export interface CardTileProps {
  card: Card;
  colors: Palette;
  serverUrl: string;
  token: string;
  dimmed: boolean;
  onOpen: (card: Card) => void;
}

function CardTileView({ card, colors: c, serverUrl, token, dimmed, onOpen }: CardTileProps) {
  const labels = card.labels?.length ? sortLabels(card.labels) : [];
  const total = card.checklist_total ?? 0;
  const done = card.checklist_done ?? 0;
  const comments = card.comment_count ?? 0;
  const hasDue = typeof card.due_date === 'number';
  const footer = hasDue || !!card.stopwatch_started_at || labels.length > 0 || comments > 0;
  return (
    <Pressable
      onPress={() => onOpen(card)}
      accessibilityRole="button"
      accessibilityLabel={card.title}
      style={({ pressed }) => [
        styles.tile,
        { backgroundColor: c.surface, borderColor: c.border, opacity: (pressed ? 0.7 : 1) * (dimmed ? 0.55 : 1) },
      ]}
      testID={'tile-' + card.id}
      {...focusItem(card.id)}
    >
      {!!card.cover_attachment_id && (
        <AuthImage uri={serverUrl + paths.attachmentDownload(card.cover_attachment_id)} token={token} style={styles.cover} resizeMode="cover" />
      )}
      <Text style={[styles.title, { color: c.text }]}>{card.title}</Text>
      {!!card.description && (
        <Text style={[styles.desc, { color: c.textMuted }]} numberOfLines={2}>
          {card.description}
        </Text>
      )}
      {total > 0 && (
        <View style={styles.progress} accessibilityLabel={`${done}/${total} items done`}>
          <View style={[styles.track, { backgroundColor: c.border }]}>
            <View style={{ height: 4, borderRadius: 2, backgroundColor: c.brand, width: `${Math.round((done / total) * 100)}%` }} />
          </View>
          <Text style={[styles.count, { color: c.textMuted }]}>
            {done}/{total}
          </Text>
        </View>
      )}
      {footer && (
        <View style={styles.footer}>
          <View style={styles.left}>
            {hasDue && (
              <View style={[styles.due, { backgroundColor: c.dangerBg, borderColor: c.border }]}>
                <Text style={[styles.dueText, { color: c.brandText }]}>{formatDueShort(card.due_date as number)}</Text>
              </View>
            )}
            {!!card.stopwatch_started_at && <StopwatchBadge total={card.stopwatch_total} startedAt={card.stopwatch_started_at} />}
            {comments > 0 && (
              <View style={styles.bubble}>
                <Feather name="message-circle" size={10} color={c.textMuted} />
                <Text style={[styles.bubbleText, { color: c.textMuted }]}>{comments}</Text>
              </View>
            )}
          </View>
          <View style={styles.labels}>
            {labels.map((l) => (
              <View key={l.id} style={[styles.chip, { borderColor: l.color + '66', backgroundColor: l.color + '22' }]}>
                <Text style={{ color: textOnTint(l.color, c), ...CHIP_TEXT }}>{l.name}</Text>
              </View>
            ))}
          </View>
        </View>
      )}
    </Pressable>
  );
}

export const CardTile = memo(CardTileView);

const styles = StyleSheet.create({
  tile: { borderRadius: 12, borderWidth: 1, padding: 14 },
  cover: { width: '100%', height: 100, borderRadius: 8, marginBottom: 8 },
  title: { fontSize: 15, fontWeight: '600', letterSpacing: -0.3, lineHeight: 21 },
  desc: { fontSize: 13, marginTop: 6 },
  progress: { flexDirection: 'row', alignItems: 'center', gap: 8, marginTop: 10 },
  track: { flex: 1, height: 4, borderRadius: 2, overflow: 'hidden' },
  count: { fontSize: 10, fontWeight: '600', minWidth: 28, textAlign: 'right' },
  footer: { flexDirection: 'row', alignItems: 'center', marginTop: 10, gap: 8 },
  left: { flexDirection: 'row', alignItems: 'center', gap: 8 },
  due: { borderWidth: 1, borderRadius: 6, paddingHorizontal: 6, paddingVertical: 2 },
  bubble: { flexDirection: 'row', alignItems: 'center', gap: 3 },
  labels: { flex: 1, flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'flex-end', gap: 4 },
  chip: { borderRadius: 5, borderWidth: 1, paddingHorizontal: 6, paddingVertical: 2 },
  dueText: { fontSize: 11, fontWeight: '600' },
  bubbleText: { fontSize: 10 },
});

// Drawn inline with the label's own colour, as one style.
const CHIP_TEXT = { fontSize: 10, fontWeight: '700', letterSpacing: 0.4 } as const;

/** The text styles a tile draws, for laying their fonts out before the first tiles. */
export const tileTextStyles = [styles.title, styles.desc, styles.count, styles.dueText, styles.bubbleText, CHIP_TEXT];
