// One settings row: label, optional description and value, and a chevron or accessory.
import type { ReactElement } from 'react';
import { Pressable, Text, View, type ViewStyle } from 'react-native';
import type { Palette } from '../lib/theme';

export interface LigneReglageProps {
  libelle: string;
  valeur?: string;
  colors: Palette;
  onPress?: () => void;
  dernier?: boolean;
  destructive?: boolean;
  desactive?: boolean;
  accessoire?: ReactElement;
  selectionne?: boolean;
  icone?: ReactElement;
  description?: string;
  sousContenu?: ReactElement;
}

export function libelleAccessible(libelle: string, valeur?: string, description?: string): string {
  return [libelle, valeur, description].filter((p) => p !== undefined && p !== null && p !== '').join(', ');
}

export default function LigneReglage(props: LigneReglageProps) {
  const {
    libelle,
    valeur,
    colors,
    onPress,
    dernier = false,
    destructive = false,
    desactive = false,
    accessoire,
    selectionne,
    icone,
    description,
    sousContenu,
  } = props;

  const row: ViewStyle = {
    minHeight: 52,
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: 16,
    paddingVertical: 12,
    gap: 12,
    ...(dernier ? {} : { borderBottomWidth: 1, borderBottomColor: colors.divider }),
  };

  const content = (
    <>
      {icone ? (
        <View importantForAccessibility="no-hide-descendants" accessibilityElementsHidden>
          {icone}
        </View>
      ) : null}
      <View style={{ flex: 1, gap: 2 }}>
        <Text style={{ fontSize: 15, color: destructive ? colors.dangerText : colors.text }}>{libelle}</Text>
        {description ? (
          <Text style={{ fontSize: 12, lineHeight: 16, color: colors.textMuted }}>{description}</Text>
        ) : null}
        {sousContenu ?? null}
      </View>
      {valeur ? <Text style={{ fontSize: 13, color: colors.textMuted }}>{valeur}</Text> : null}
      {accessoire ?? (onPress ? <Text style={{ fontSize: 18, color: colors.textDim }}>›</Text> : null)}
    </>
  );

  if (!onPress) return <View style={row}>{content}</View>;
  const radio = selectionne !== undefined;
  return (
    <Pressable
      onPress={onPress}
      disabled={desactive}
      accessibilityRole={radio ? 'radio' : 'button'}
      accessibilityLabel={libelleAccessible(libelle, valeur, description)}
      accessibilityState={radio ? { disabled: desactive, selected: selectionne } : { disabled: desactive }}
      // The web view reads ARIA attributes; a radio's selection is its checked state there.
      aria-disabled={desactive}
      aria-checked={radio ? selectionne : undefined}
      style={({ pressed }) => [row, { opacity: desactive ? 0.4 : pressed ? 0.6 : 1 }]}
    >
      {content}
    </Pressable>
  );
}
