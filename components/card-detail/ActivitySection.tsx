// The card's activity log as it was when the card was opened: absent when empty, collapsed at first.
import { useState } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { formatActivity, formatStamp } from '../../lib/cards/comments';
import { sectionLabel, type SheetCtx } from './sheetContext';

export function ActivitySection({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, t, activities } = ctx;
  // The sheet mounts afresh for every card, so the log starts collapsed for each.
  const [expanded, setExpanded] = useState(false);
  if (activities.length === 0) return null;
  return (
    <View style={[styles.section, { borderTopColor: c.divider }]} testID="card-activity">
      <Pressable
        onPress={() => setExpanded((e) => !e)}
        accessibilityRole="button"
        accessibilityState={{ expanded }}
        aria-expanded={expanded}
        style={styles.head}
        testID="activity-toggle"
      >
        <Text style={[sectionLabel, { color: c.textMuted }]}>
          {t('cardDetail.activityLabel')} ({activities.length})
        </Text>
        <Ionicons name={expanded ? 'chevron-up' : 'chevron-down'} size={16} color={c.textMuted} />
      </Pressable>
      {expanded &&
        activities.map((a) => (
          <View key={a.id} style={[styles.row, { borderBottomColor: c.surfaceAlt }]} testID="activity-row">
            <Text style={{ flex: 1, fontSize: 12, color: c.textSecondary }}>{formatActivity(a)}</Text>
            <Text style={{ fontSize: 11, color: c.textDim }}>{formatStamp(a.created_at)}</Text>
          </View>
        ))}
    </View>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 10 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 8, paddingVertical: 7, borderBottomWidth: 1 },
});
