// The round AI button: a wand in the brand colour, a small spinner while its action runs.
import { Ionicons } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, StyleSheet } from 'react-native';
import type { Palette } from '../../lib/theme';

interface WandProps {
  size: number;
  busy: boolean;
  disabled: boolean;
  onPress: () => void;
  label: string;
  colors: Palette;
  testID: string;
  style?: object;
}

export default function WandButton({ size, busy, disabled, onPress, label, colors: c, testID, style }: WandProps) {
  const off = disabled || busy;
  return (
    <Pressable
      onPress={onPress}
      disabled={off}
      hitSlop={8}
      accessibilityRole="button"
      accessibilityLabel={label}
      accessibilityState={{ disabled: off, busy }}
      testID={testID}
      style={[styles.wand, { width: size, height: size, borderRadius: size / 2, borderColor: c.brand, opacity: off ? 0.4 : 1 }, style]}
    >
      {busy ? <ActivityIndicator size="small" color={c.brand} /> : <Ionicons name="color-wand-outline" size={14} color={c.brand} />}
    </Pressable>
  );
}

const styles = StyleSheet.create({
  wand: { borderWidth: 1.5, alignItems: 'center', justifyContent: 'center' },
});
