// The card sheet's bottom sheets: a sliding modal over a backdrop that closes it when pressed.
import { ReactNode, useRef } from 'react';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { useModalFocus } from '../../lib/modalView';
import { SHEET_SURFACE_PROPS } from './desktop';
import { Modal, Platform, Pressable, ScrollView, StyleSheet, Text, View, useWindowDimensions } from 'react-native';
import { useColors } from '../../session/theme';
import i18n from '../../i18n';

export interface BottomSheetProps {
  visible: boolean;
  title: string;
  onClose: () => void;
  bottomInset?: number;
  /** The taller variant (labels and due date): 75 % instead of 60 % of the screen. */
  tall?: boolean;
  /** The labels sheet leaves the card visible behind it. */
  transparentBackdrop?: boolean;
  testID?: string;
  children: ReactNode;
}

const ignore = () => {};

export function BottomSheet({ visible, title, onClose, bottomInset = 0, tall, transparentBackdrop, testID, children }: BottomSheetProps) {
  const c = useColors();
  const { height } = useWindowDimensions();
  const panel = useRef<View>(null);
  // Over the card sheet: Escape closes this one first, and Tab stays in it.
  useKeyboardLayer(visible, onClose, () => panel.current as unknown as HTMLElement | null);
  useModalFocus(visible, () => panel.current as unknown as HTMLElement | null);
  if (!visible) return null;
  return (
    // On the web the modal's own Escape would close it behind the keyboard layers' back (and past a question).
    <Modal visible transparent animationType="slide" onRequestClose={Platform.OS === 'web' ? ignore : onClose}>
      <View style={styles.fill}>
        <Pressable
          style={[StyleSheet.absoluteFill, { backgroundColor: transparentBackdrop ? 'transparent' : c.overlay }]}
          onPress={onClose}
          accessibilityRole="button"
          accessibilityLabel={i18n.t('a11y.backdrop')}
          testID={testID ? testID + '-backdrop' : undefined}
        />
        <View
          ref={panel}
          {...SHEET_SURFACE_PROPS}
          role="dialog"
          aria-modal
          aria-label={title}
          testID={testID}
          style={[
            styles.panel,
            { backgroundColor: c.surface, paddingBottom: bottomInset + 20, maxHeight: height * (tall ? 0.75 : 0.6) },
          ]}
        >
          <Text style={[styles.title, { color: c.textMuted }]}>{title}</Text>
          <ScrollView>{children}</ScrollView>
        </View>
      </View>
    </Modal>
  );
}

export function SheetRow({ onPress, children, label, testID, busy }: { onPress?: () => void; children: ReactNode; label?: string; testID?: string; busy?: boolean }) {
  const c = useColors();
  return (
    <Pressable
      onPress={onPress}
      disabled={busy}
      aria-busy={busy || undefined}
      accessibilityRole="button"
      accessibilityLabel={label}
      testID={testID}
      style={[styles.row, { borderBottomColor: c.surfaceAlt }]}
    >
      {children}
    </Pressable>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1, justifyContent: 'flex-end' },
  panel: { width: '100%', borderTopLeftRadius: 20, borderTopRightRadius: 20, padding: 24 },
  title: { fontSize: 13, fontWeight: '700', letterSpacing: 1, marginBottom: 16 },
  row: { flexDirection: 'row', alignItems: 'center', paddingVertical: 12, gap: 12, borderBottomWidth: 1 },
});

export const rowText = { fontSize: 15, fontWeight: '500' as const, flex: 1 };
