// A person or an organisation: the photo when it loads, else initials on a colour drawn from the name.
import { Image, Text, View } from 'react-native';
import { useAuthorisedImage } from '../lib/useAuthorisedImage';
import { textOnTint } from '../lib/theme';
import { useColors } from '../session/theme';

export const AVATAR_COLORS = ['#A00000', '#2563eb', '#16a34a', '#d97706', '#7c3aed', '#db2777', '#0891b2'];

export function avatarColor(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (31 * h + name.charCodeAt(i)) % AVATAR_COLORS.length;
  return AVATAR_COLORS[h];
}

export function initials(name: string): string {
  return name
    .split(' ')
    .map((piece) => piece.charAt(0))
    .join('')
    .slice(0, 2)
    .toUpperCase();
}

export function photoAddress(avatarUrl?: string | null, serverUrl?: string | null): string | null {
  if (!avatarUrl || !serverUrl) return null;
  return avatarUrl.startsWith('http') ? avatarUrl : serverUrl + avatarUrl;
}

interface AvatarProps {
  name: string;
  avatarUrl?: string | null;
  serverUrl?: string | null;
  token?: string | null;
  size?: number;
}

export default function Avatar({ name, avatarUrl, serverUrl, token, size = 36 }: AvatarProps) {
  const palette = useColors();
  const address = photoAddress(avatarUrl, serverUrl);
  const image = useAuthorisedImage(address, token, serverUrl);
  const failed = image.failed;
  const round = { width: size, height: size, borderRadius: size / 2 };
  // A photo on another origin is an ordinary image, loaded without the session's token.
  const shown = !address || !token || failed ? null : image.src;
  if (shown) {
    return (
      <Image
        source={{ uri: shown }}
        style={[round, { overflow: 'hidden' }]}
        accessibilityLabel={name}
        onError={image.markFailed}
      />
    );
  }
  const color = avatarColor(name);
  return (
    <View
      accessible
      role="img"
      accessibilityLabel={name}
      style={[round, { alignItems: 'center', justifyContent: 'center', overflow: 'hidden', backgroundColor: color + '22' }]}
    >
      <Text
        importantForAccessibility="no-hide-descendants"
        accessibilityElementsHidden
        aria-hidden
        style={{ fontSize: size * 0.33, fontWeight: '700', color: textOnTint(color, palette) }}
      >
        {initials(name)}
      </Text>
    </View>
  );
}
