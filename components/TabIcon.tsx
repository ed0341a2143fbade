// The tab bar's glyphs, the unread badge and the labels.
import { Text, View } from 'react-native';
import { Ionicons } from '@expo/vector-icons';
import type { Palette } from '../lib/theme';

type Glyph = keyof typeof Ionicons.glyphMap;

export function texteBadge(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 99 ? '99+' : String(count);
}

export function TabIcon({
  name,
  focusedName,
  focused,
  colors,
}: {
  name: Glyph;
  focusedName: Glyph;
  focused: boolean;
  colors: Palette;
}) {
  return <Ionicons aria-hidden name={focused ? focusedName : name} size={22} color={focused ? colors.brand : colors.textDim} />;
}

export function NotificationsTabIcon({
  focused,
  colors,
  unreadCount,
}: {
  focused: boolean;
  colors: Palette;
  unreadCount: number;
}) {
  const badge = texteBadge(unreadCount);
  return (
    <View style={{ width: 28, height: 28, alignItems: 'center', justifyContent: 'center' }}>
      <Ionicons
        aria-hidden
        name={focused ? 'notifications' : 'notifications-outline'}
        size={22}
        color={focused ? colors.brand : colors.textDim}
      />
      {badge ? (
        <View
          aria-hidden
          testID="unread-badge"
          style={{
            position: 'absolute',
            top: 0,
            right: 0,
            minWidth: 14,
            height: 14,
            borderRadius: 7,
            backgroundColor: colors.brand,
            alignItems: 'center',
            justifyContent: 'center',
            paddingHorizontal: 2,
          }}
        >
          <Text style={{ fontSize: 8, fontWeight: '800', color: colors.white, lineHeight: 14 }}>{badge}</Text>
        </View>
      ) : null}
    </View>
  );
}

export function TabLabel({ label, focused, colors }: { label: string; focused: boolean; colors: Palette }) {
  return (
    <Text
      style={{
        fontSize: 9,
        fontWeight: '700',
        letterSpacing: 1.5,
        color: focused ? colors.brandText : colors.textDim,
      }}
    >
      {label.toUpperCase()}
    </Text>
  );
}
