// Small parts shared by the project, organisation, notification and administration screens:
// the bottom sheet, the role badge and the row of a person that carries it, and the section label.
import { ReactNode } from 'react';
import { KeyboardAvoidingView, Platform, Pressable, StyleSheet, Text, View, type StyleProp, type TextStyle, type ViewStyle } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useColors } from '../../session/theme';
import { dialogRole, useDialog } from '../../lib/modalView';
import { textOnTint } from '../../lib/theme';
import { usePictureAccess } from '../../queries/users';
import Avatar from '../Avatar';
import { ModalLayer } from '../ModalLayer';

export function Sheet({
  visible,
  title,
  onClose,
  children,
  testID,
  maxHeight,
  closeLabel,
}: {
  visible: boolean;
  /** The sheet's name, as its title reads. */
  title: string;
  onClose: () => void;
  children: ReactNode;
  testID?: string;
  maxHeight?: ViewStyle['maxHeight'];
  closeLabel?: string;
}) {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const panel = useDialog<View>(visible, onClose);
  if (!visible) return null;
  return (
    <ModalLayer animationType="slide" onRequestClose={onClose}>
      <KeyboardAvoidingView style={styles.fill} behavior={Platform.OS === 'ios' ? 'padding' : undefined}>
        <Pressable style={StyleSheet.absoluteFill} onPress={onClose} accessibilityLabel={closeLabel ?? 'backdrop'} testID={testID ? testID + '-backdrop' : undefined} />
        <View ref={panel} {...dialogRole(title)} testID={testID} style={[styles.panel, { backgroundColor: c.surface, paddingBottom: insets.bottom + 24, maxHeight }]}>
          {children}
        </View>
      </KeyboardAvoidingView>
    </ModalLayer>
  );
}

export interface RoleBadgeProps {
  role: string;
  color: string;
  onPress?: () => void;
  label?: string;
  text?: string;
  fontSize?: number;
  letterSpacing?: number;
  testID?: string;
}

export function RoleBadge({ role, color, onPress, label, text, fontSize = 11, letterSpacing = 0.3, testID }: RoleBadgeProps) {
  const palette = useColors();
  const inner = (
    <Text style={{ color: textOnTint(color, palette, '15'), fontSize, fontWeight: '700', letterSpacing }} numberOfLines={1}>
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

/** A member or account: avatar, name (followed by `me` on the user's own row), e-mail, role badge, then `children`. */
export function PersonRow({
  person,
  me,
  badge,
  children,
  style,
  testID,
}: {
  person: { name: string; email: string; avatar_url?: string | null };
  me?: string;
  badge: RoleBadgeProps;
  children?: ReactNode;
  style?: StyleProp<ViewStyle>;
  testID?: string;
}) {
  const c = useColors();
  const { serverUrl, token } = usePictureAccess();
  return (
    <View style={[styles.person, style]} testID={testID}>
      <Avatar name={person.name} avatarUrl={person.avatar_url} serverUrl={serverUrl} token={token} size={36} />
      <View style={styles.personTexts}>
        <Text style={{ fontSize: 14, fontWeight: '600', color: c.text }} numberOfLines={1}>
          {person.name}
          {me ? ' ' + me : ''}
        </Text>
        <Text style={{ fontSize: 12, color: c.textMuted }} numberOfLines={1}>
          {person.email}
        </Text>
      </View>
      <RoleBadge {...badge} />
      {children}
    </View>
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
  person: { flexDirection: 'row', alignItems: 'center', gap: 10, paddingVertical: 8 },
  personTexts: { flex: 1, minWidth: 0 },
  label: { fontSize: 10, fontWeight: '700', letterSpacing: 2 },
});

/** A focus load joins one already running instead of starting it over (a focus can come twice). */
export const JOIN_RUNNING = { cancelRefetch: false } as const;
