// A titled group of settings rows.
import type { ReactNode } from 'react';
import { Text, View } from 'react-native';
import type { Palette } from '../lib/theme';

interface Props {
  titre?: string;
  colors: Palette;
  children?: ReactNode;
}

export default function SectionReglages({ titre, colors, children }: Props) {
  return (
    <View style={{ marginTop: 28 }}>
      {titre ? (
        <Text
          style={{
            fontSize: 11,
            fontWeight: '700',
            letterSpacing: 1.5,
            color: colors.textMuted,
            marginBottom: 8,
            paddingLeft: 4,
          }}
        >
          {titre.toUpperCase()}
        </Text>
      ) : null}
      <View
        style={{
          backgroundColor: colors.surface,
          borderRadius: 12,
          overflow: 'hidden',
          borderWidth: 1,
          borderColor: colors.border,
        }}
      >
        {children}
      </View>
    </View>
  );
}
