// The card sheet's bottom sheets: a sliding modal over a backdrop that closes it when pressed.
import { ReactNode } from 'react';
import { focusItem } from '../../lib/actionFocus';
import { dialogRole, useDialog } from '../../lib/modalView';
import { SHEET_SURFACE_PROPS } from './desktop';
import { Pressable, ScrollView, StyleSheet, Text, View, useWindowDimensions } from 'react-native';
import { ModalLayer } from '../ModalLayer';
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

export function BottomSheet({ visible, title, onClose, bottomInset = 0, tall, transparentBackdrop, testID, children }: BottomSheetProps) {
  const c = useColors();
  const { height } = useWindowDimensions();
  // Over the card sheet: Escape closes this one first, and Tab stays in it.
  const panel = useDialog<View>(visible, onClose);
  if (!visible) return null;
  return (
    <ModalLayer animationType="slide" onRequestClose={onClose}>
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
          {...dialogRole(title)}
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
    </ModalLayer>
  );
}

export interface SheetRowProps {
  onPress?: () => void;
  children: ReactNode;
  label?: string;
  testID?: string;
  busy?: boolean;
  /** A row that puts something on the card or takes it off: a checkbox, chosen or not. */
  checked?: boolean;
  /** The row's key in the list it is an item of, for the focus after an action. */
  itemKey?: string;
}

export function SheetRow({ onPress, children, label, testID, busy, checked, itemKey }: SheetRowProps) {
  const c = useColors();
  return (
    <Pressable
      onPress={onPress}
      disabled={busy}
      aria-busy={busy || undefined}
      accessibilityRole={checked === undefined ? 'button' : 'checkbox'}
      aria-checked={checked}
      accessibilityLabel={label}
      testID={testID}
      {...(itemKey === undefined ? null : focusItem(itemKey))}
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
