// The mark of the selected choice in a settings list.
import { Text } from 'react-native';
import type { Palette } from '../lib/theme';

export default function CheckMark({ colors }: { colors: Palette }) {
  return <Text style={{ fontSize: 16, fontWeight: '700', color: colors.dangerText }}>✓</Text>;
}
