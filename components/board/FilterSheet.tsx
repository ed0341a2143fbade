// The filter sheet: tick labels and members; labels combine by OR, members by OR, both by AND.
import { Feather } from '@expo/vector-icons';
import { Pressable, ScrollView, StyleSheet, Text, View, useWindowDimensions } from 'react-native';
import Avatar from '../Avatar';
import { ModalLayer } from '../ModalLayer';
import { dialogRole, useDialog } from '../../lib/modalView';
import { Backdrop } from './Backdrop';
import type { Palette } from '../../lib/theme';
import type { Label, ProjectMember } from '../../lib/records';

export interface FilterSheetProps {
  visible: boolean;
  colors: Palette;
  t: (k: string) => string;
  labels: Label[];
  members: ProjectMember[];
  labelIds: ReadonlySet<string>;
  memberIds: ReadonlySet<string>;
  serverUrl: string;
  token: string;
  bottomInset: number;
  onToggleLabel: (id: string) => void;
  onToggleMember: (id: string) => void;
  onClear: () => void;
  onClose: () => void;
}

function Tick({ on, c }: { on: boolean; c: Palette }) {
  return (
    <View style={[styles.tick, { borderColor: on ? c.brand : c.textDim, backgroundColor: on ? c.brand : 'transparent' }]}>
      {on && <Feather name="check" size={13} color="#fff" />}
    </View>
  );
}

export function FilterSheet(p: FilterSheetProps) {
  const { colors: c, t } = p;
  const { height } = useWindowDimensions();
  const panel = useDialog<View>(p.visible, p.onClose);
  if (!p.visible) return null;
  const active = p.labelIds.size > 0 || p.memberIds.size > 0;
  return (
    <ModalLayer animationType="slide" onRequestClose={p.onClose}>
      <View style={[styles.fill, { backgroundColor: c.overlay }]}>
        <Backdrop style={{ flex: 1 }} onPress={p.onClose} testID="filter-sheet-backdrop" />
        <View ref={panel} {...dialogRole(t('tasks.filterTitle'))} style={[styles.panel, { backgroundColor: c.surface, paddingBottom: p.bottomInset + 24, maxHeight: height * 0.75 }]} testID="filter-sheet">
          <View style={styles.head}>
            <Text style={[styles.title, { color: c.text }]} role="heading">
              {t('tasks.filterTitle')}
            </Text>
            <Pressable onPress={p.onClose} accessibilityRole="button" accessibilityLabel={t('common.close')}>
              <Feather name="x" size={20} color={c.textMuted} />
            </Pressable>
          </View>
          <ScrollView style={{ maxHeight: 420 }}>
            <Text style={[styles.section, { color: c.textMuted }]}>{t('tasks.filterLabels')}</Text>
            {p.labels.length === 0 ? (
              <Text style={{ color: c.textDim, fontSize: 13 }}>{t('tasks.filterNoLabels')}</Text>
            ) : (
              p.labels.map((l) => (
                <Pressable key={l.id} onPress={() => p.onToggleLabel(l.id)} style={styles.row} accessibilityRole="checkbox" aria-checked={p.labelIds.has(l.id)} accessibilityLabel={l.name}>
                  <Tick on={p.labelIds.has(l.id)} c={c} />
                  <View style={[styles.dot, { backgroundColor: l.color }]} />
                  <Text style={{ color: c.text, fontSize: 15 }}>{l.name}</Text>
                </Pressable>
              ))
            )}
            <Text style={[styles.section, { color: c.textMuted, marginTop: 16 }]}>{t('tasks.filterMembers')}</Text>
            {p.members.length === 0 ? (
              <Text style={{ color: c.textDim, fontSize: 13 }}>{t('tasks.filterNoMembers')}</Text>
            ) : (
              p.members.map((m) => (
                <Pressable key={m.id} onPress={() => p.onToggleMember(m.id)} style={styles.row} accessibilityRole="checkbox" aria-checked={p.memberIds.has(m.id)} accessibilityLabel={m.name}>
                  <Tick on={p.memberIds.has(m.id)} c={c} />
                  <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={p.serverUrl} token={p.token} size={24} />
                  <Text style={{ color: c.text, fontSize: 15 }}>{m.name}</Text>
                </Pressable>
              ))
            )}
          </ScrollView>
          {active && (
            <Pressable onPress={p.onClear} accessibilityRole="button" style={[styles.clear, { borderColor: c.brand }]}>
              <Text style={{ color: c.brandText, fontWeight: '700' }}>{t('tasks.filterClear')}</Text>
            </Pressable>
          )}
        </View>
      </View>
    </ModalLayer>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  panel: { borderTopLeftRadius: 20, borderTopRightRadius: 20, padding: 24 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 12 },
  title: { fontSize: 17, fontWeight: '700' },
  section: { fontSize: 10, fontWeight: '700', letterSpacing: 1.5, marginBottom: 8 },
  row: { flexDirection: 'row', alignItems: 'center', gap: 10, paddingVertical: 8 },
  tick: { width: 20, height: 20, borderRadius: 5, borderWidth: 1.5, alignItems: 'center', justifyContent: 'center' },
  dot: { width: 12, height: 12, borderRadius: 6 },
  clear: { marginTop: 16, borderWidth: 1.5, borderRadius: 10, paddingVertical: 10, alignItems: 'center' },
});
