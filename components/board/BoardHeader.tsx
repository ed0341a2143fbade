// The board's header row: the app icon, the project pill and the four round buttons.
import { memo } from 'react';
import { Feather } from '@expo/vector-icons';
import { Image, Pressable, StyleSheet, Text, View } from 'react-native';
import type { Palette } from '../../lib/theme';

const appIcon = require('../../assets/icon.png');

export interface BoardHeaderProps {
  colors: Palette;
  t: (k: string) => string;
  projectId: string | null;
  projectName: string | null;
  filterCount: number;
  onProjects: () => void;
  onSearch: () => void;
  onArchives: () => void;
  onFilter: () => void;
  onSettings: () => void;
}

function RoundButton({ glyph, label, onPress, c, extra, testID }: { glyph: string; label: string; onPress: () => void; c: Palette; extra?: object; testID?: string }) {
  return (
    <Pressable onPress={onPress} accessibilityRole="button" accessibilityLabel={label} style={[styles.round, { backgroundColor: c.brand }, extra]} testID={testID}>
      <Feather name={glyph as any} size={14} color="#fff" />
    </Pressable>
  );
}

export const BoardHeader = memo(function BoardHeader({ colors: c, t, projectId, projectName, filterCount, onProjects, onSearch, onArchives, onFilter, onSettings }: BoardHeaderProps) {
  return (
    <View style={styles.headRow}>
      <Image source={appIcon} style={styles.logo} accessibilityElementsHidden importantForAccessibility="no-hide-descendants" />
      <Pressable
        onPress={onProjects}
        accessibilityRole="button"
        accessibilityLabel={projectName ?? t('a11y.noProjectSelected')}
        style={[styles.pill, { backgroundColor: c.surfaceAlt }]}
        testID="project-pill"
      >
        <Text style={[styles.pillText, { color: c.text }]} numberOfLines={1}>
          {projectId ? projectName ?? '' : 'Aucun projet'}
        </Text>
        <Feather name="chevron-down" size={14} color={c.textMuted} />
      </Pressable>
      <RoundButton glyph="search" label={t('a11y.search')} onPress={onSearch} c={c} />
      <RoundButton glyph="archive" label={t('a11y.archives')} onPress={onArchives} c={c} />
      <View>
        <RoundButton glyph="filter" label={t('a11y.filter')} onPress={onFilter} c={c} extra={filterCount > 0 ? { backgroundColor: c.text } : undefined} testID="filter-button" />
        {filterCount > 0 && (
          <View style={[styles.badge, { backgroundColor: c.surface, borderColor: c.brand }]} pointerEvents="none">
            <Text style={{ fontSize: 7, color: c.brandText, fontWeight: '700' }} testID="filter-count">
              {filterCount}
            </Text>
          </View>
        )}
      </View>
      <RoundButton glyph="settings" label={t('a11y.projectSettings')} onPress={onSettings} c={c} />
    </View>
  );
});

const styles = StyleSheet.create({
  headRow: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 24, marginBottom: 14, gap: 10 },
  logo: { width: 28, height: 28, borderRadius: 6 },
  pill: { flex: 1, height: 28, borderRadius: 8, flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', paddingHorizontal: 10 },
  pillText: { fontSize: 13, fontWeight: '700', flexShrink: 1 },
  round: { width: 28, height: 28, borderRadius: 14, alignItems: 'center', justifyContent: 'center' },
  badge: { position: 'absolute', top: -4, right: -4, height: 12, minWidth: 12, borderRadius: 6, borderWidth: 1, alignItems: 'center', justifyContent: 'center', paddingHorizontal: 2 },
});
