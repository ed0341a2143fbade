// The project and label chip rows: drawn again only when their own choices change, not per keystroke.
import { memo } from 'react';
import { Pressable, ScrollView, StyleSheet, Text, View } from 'react-native';
import { textOnTint, type Palette } from '../../lib/theme';
import type { Label, Project } from '../../lib/records';

export interface ProjectChipsProps {
  projects: Project[];
  selected: string | null;
  allLabel: string;
  colors: Palette;
  /** The chip's project name, null for "All". */
  onPress: (name: string | null) => void;
}

function ProjectChipsView({ projects, selected, allLabel, colors: c, onPress }: ProjectChipsProps) {
  const chip = (key: string, label: string, isSelected: boolean, name: string | null) => (
    <Pressable
      key={key}
      onPress={() => onPress(name)}
      accessibilityRole="button"
      aria-pressed={isSelected}
      style={[styles.chip, { borderColor: isSelected ? c.brand : c.border, backgroundColor: isSelected ? c.dangerBg : c.surface }]}
      testID={'project-chip-' + key}
    >
      <Text style={[styles.chipText, { color: isSelected ? c.brandText : c.textMuted }]}>{label}</Text>
    </Pressable>
  );
  return (
    <View style={[styles.filterRow, { borderBottomColor: c.divider }]}>
      <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.chips}>
        {chip('all', allLabel, selected === null, null)}
        {projects.map((p) => chip(p.id, p.name, selected === p.name, p.name))}
      </ScrollView>
    </View>
  );
}

export const ProjectChips = memo(ProjectChipsView);

export interface LabelChipsProps {
  labels: Label[];
  selected: string | null;
  colors: Palette;
  onPress: (id: string) => void;
}

function LabelChipsView({ labels, selected, colors: c, onPress }: LabelChipsProps) {
  return (
    <View style={[styles.filterRow, { borderBottomColor: c.divider }]}>
      <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.chips}>
        {labels.map((l) => {
          const isSelected = selected === l.id;
          return (
            <Pressable
              key={l.id}
              onPress={() => onPress(l.id)}
              accessibilityRole="button"
              accessibilityLabel={l.name}
              aria-pressed={isSelected}
              style={[styles.chip, styles.labelChip, { borderColor: l.color + '88', backgroundColor: isSelected ? l.color + '22' : 'transparent' }]}
              testID={'label-chip-' + l.id}
            >
              <View style={[styles.dot, { backgroundColor: l.color }]} />
              <Text style={[styles.chipText, { color: textOnTint(l.color, c) }]}>{l.name}</Text>
            </Pressable>
          );
        })}
      </ScrollView>
    </View>
  );
}

export const LabelChips = memo(LabelChipsView);

const styles = StyleSheet.create({
  filterRow: { height: 48, borderBottomWidth: 1, justifyContent: 'center' },
  chips: { paddingHorizontal: 16, gap: 8, alignItems: 'center' },
  chip: { borderRadius: 16, borderWidth: 1.5, paddingHorizontal: 12, paddingVertical: 5 },
  labelChip: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  chipText: { fontSize: 12, fontWeight: '600' },
  dot: { width: 7, height: 7, borderRadius: 4 },
});
