// A full-width button of one colour that shows a spinner, and takes no press, while its action runs.
import { ActivityIndicator, Pressable, Text } from 'react-native';

export interface BusyButtonProps {
  label: string;
  color: string;
  textColor: string;
  busy: boolean;
  onPress: () => void;
  marginTop?: number;
}

export default function BusyButton({ label, color, textColor, busy, onPress, marginTop = 0 }: BusyButtonProps) {
  return (
    <Pressable
      accessibilityRole="button"
      // The spinner replaces the label while busy; the name stays.
      accessibilityLabel={label}
      disabled={busy}
      onPress={onPress}
      style={{
        marginTop,
        minHeight: 48,
        borderRadius: 10,
        backgroundColor: color,
        alignItems: 'center',
        justifyContent: 'center',
        opacity: busy ? 0.7 : 1,
      }}
    >
      {busy ? (
        <ActivityIndicator size="small" color={textColor} />
      ) : (
        <Text style={{ color: textColor, fontSize: 15, fontWeight: '700' }}>{label}</Text>
      )}
    </Pressable>
  );
}
