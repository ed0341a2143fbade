// Small parts shared by the project, organisation, notification and administration screens:
// the bottom sheet, the role badge and the section label.
import { ReactNode } from 'react';
import { KeyboardAvoidingView, Modal, Platform, Pressable, StyleSheet, Text, View, type StyleProp, type TextStyle, type ViewStyle } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useColors } from '../../lib/theme';

export function Sheet({
  visible,
  onClose,
  children,
  testID,
  maxHeight,
  closeLabel,
}: {
  visible: boolean;
  onClose: () => void;
  children: ReactNode;
  testID?: string;
  maxHeight?: ViewStyle['maxHeight'];
  closeLabel?: string;
}) {
  const c = useColors();
  const insets = useSafeAreaInsets();
  if (!visible) return null;
  return (
    <Modal visible transparent animationType="slide" onRequestClose={onClose}>
      <KeyboardAvoidingView style={styles.fill} behavior={Platform.OS === 'ios' ? 'padding' : undefined}>
        <Pressable style={StyleSheet.absoluteFill} onPress={onClose} accessibilityLabel={closeLabel ?? 'backdrop'} testID={testID ? testID + '-backdrop' : undefined} />
        <View testID={testID} style={[styles.panel, { backgroundColor: c.surface, paddingBottom: insets.bottom + 24, maxHeight }]}>
          {children}
        </View>
      </KeyboardAvoidingView>
    </Modal>
  );
}

export function RoleBadge({
  role,
  color,
  onPress,
  label,
  text,
  fontSize = 11,
  letterSpacing = 0.3,
  testID,
}: {
  role: string;
  color: string;
  onPress?: () => void;
  label?: string;
  text?: string;
  fontSize?: number;
  letterSpacing?: number;
  testID?: string;
}) {
  const inner = (
    <Text style={{ color, fontSize, fontWeight: '700', letterSpacing }} numberOfLines={1}>
      {text ?? role}
    </Text>
  );
  const style = [styles.badge, { backgroundColor: color + '15', borderColor: color + '44' }];
  if (!onPress)
    return (
      <View style={style} accessibilityLabel={label} testID={testID}>
        {inner}
      </View>
    );
  return (
    <Pressable style={style} onPress={onPress} accessibilityRole="button" accessibilityLabel={label} testID={testID}>
      {inner}
    </Pressable>
  );
}

export function SectionLabel({ children, style }: { children: ReactNode; style?: StyleProp<TextStyle> }) {
  const c = useColors();
  return <Text style={[styles.label, { color: c.textMuted }, style]}>{children}</Text>;
}

export function Divider() {
  const c = useColors();
  return <View style={{ height: 1, backgroundColor: c.divider, marginVertical: 24 }} />;
}

export const sheetStyles = StyleSheet.create({
  title: { fontSize: 11, fontWeight: '700', letterSpacing: 2, marginBottom: 16 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10 },
  error: { fontSize: 13, marginTop: 10 },
  button: { borderRadius: 10, paddingVertical: 14, alignItems: 'center', marginTop: 16 },
  buttonText: { fontSize: 15, fontWeight: '700' },
});

const styles = StyleSheet.create({
  fill: { flex: 1, justifyContent: 'flex-end' },
  panel: { borderTopLeftRadius: 20, borderTopRightRadius: 20, padding: 24 },
  badge: { borderRadius: 6, borderWidth: 1, paddingHorizontal: 8, paddingVertical: 3 },
  label: { fontSize: 10, fontWeight: '700', letterSpacing: 2 },
});

/** A focus load joins one already running instead of starting it over (a focus can come twice). */
export const JOIN_RUNNING = { cancelRefetch: false } as const;
