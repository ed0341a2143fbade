// All the cards of one day, opened from its "+N".
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { dialogRole, useDialog } from '../../lib/modalView';
import { ModalLayer } from '../ModalLayer';
import type { Palette } from '../../lib/theme';
import type { Card } from '../../lib/records';

export interface OverflowDialogProps {
  cards: Card[];
  visible: boolean;
  title: string;
  closeLabel: string;
  colors: Palette;
  onClose: () => void;
  onChoose: (card: Card) => void;
}

export function OverflowDialog({ cards, visible, title, closeLabel, colors: c, onClose, onChoose }: OverflowDialogProps) {
  const box = useDialog<View>(visible, onClose);
  return (
    <ModalLayer animationType="fade" visible={visible} onRequestClose={onClose}>
      <Pressable style={[styles.overlay, { backgroundColor: c.overlay }]} onPress={onClose} accessibilityLabel={closeLabel} testID="overflow-overlay">
        <Pressable ref={box} {...dialogRole(title)} style={[styles.box, { backgroundColor: c.surface }]} testID="overflow-dialog">
          <Text style={[styles.title, { color: c.textMuted }]}>{title}</Text>
          {cards.map((card) => (
            <Pressable
              key={card.id}
              onPress={() => onChoose(card)}
              accessibilityRole="button"
              accessibilityLabel={card.title}
              style={[styles.row, { borderBottomColor: c.divider }]}
            >
              <Text style={{ fontSize: 14, fontWeight: '500', color: c.text }}>{card.title}</Text>
            </Pressable>
          ))}
        </Pressable>
      </Pressable>
    </ModalLayer>
  );
}

const styles = StyleSheet.create({
  overlay: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  box: { width: 280, borderRadius: 16, padding: 20 },
  title: { fontSize: 13, fontWeight: '700', letterSpacing: 1, marginBottom: 8 },
  row: { paddingVertical: 10, borderBottomWidth: 1 },
});
