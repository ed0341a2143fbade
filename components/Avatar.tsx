// A person or an organisation: the photo when it loads, else initials on a colour drawn from the name.
import { useEffect, useState } from 'react';
import { Image, Text, View } from 'react-native';

export const AVATAR_COLORS = ['#A00000', '#2563eb', '#16a34a', '#d97706', '#7c3aed', '#db2777', '#0891b2'];

export function couleurAvatar(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (31 * h + name.charCodeAt(i)) % AVATAR_COLORS.length;
  return AVATAR_COLORS[h];
}

export function initiales(name: string): string {
  return name
    .split(' ')
    .map((piece) => piece.charAt(0))
    .join('')
    .slice(0, 2)
    .toUpperCase();
}

export function adressePhoto(avatarUrl?: string | null, serverUrl?: string | null): string | null {
  if (!avatarUrl || !serverUrl) return null;
  return avatarUrl.startsWith('http') ? avatarUrl : serverUrl + avatarUrl;
}

/** The bearer token goes only to the session's own server. */
export function jetonAutorise(address: string, serverUrl: string): boolean {
  try {
    return new URL(address).origin === new URL(serverUrl).origin;
  } catch {
    return false;
  }
}

interface AvatarProps {
  name: string;
  avatarUrl?: string | null;
  serverUrl?: string | null;
  token?: string | null;
  size?: number;
}

export default function Avatar({ name, avatarUrl, serverUrl, token, size = 36 }: AvatarProps) {
  const address = adressePhoto(avatarUrl, serverUrl);
  const withToken = !!address && !!serverUrl && jetonAutorise(address, serverUrl);
  const [photo, setPhoto] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setFailed(false);
    setPhoto(null);
    if (!address || !token || !withToken) return;
    let alive = true;
    let made: string | null = null;
    fetch(address, { headers: { Authorization: `Bearer ${token}` } })
      .then((res) => res.blob())
      .then((blob) => {
        made = URL.createObjectURL(blob);
        if (alive) setPhoto(made);
        else URL.revokeObjectURL(made);
      })
      .catch(() => {
        if (alive) setFailed(true);
      });
    return () => {
      alive = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [address, token, withToken]);

  const round = { width: size, height: size, borderRadius: size / 2 };
  // A photo on another origin is an ordinary image, loaded without the session's token.
  const shown = !address || !token || failed ? null : withToken ? photo : address;
  if (shown) {
    return (
      <Image
        source={{ uri: shown }}
        style={[round, { overflow: 'hidden' }]}
        accessibilityLabel={name}
        onError={() => setFailed(true)}
      />
    );
  }
  const color = couleurAvatar(name);
  return (
    <View
      accessible
      accessibilityLabel={name}
      style={[round, { alignItems: 'center', justifyContent: 'center', overflow: 'hidden', backgroundColor: color + '22' }]}
    >
      <Text
        importantForAccessibility="no-hide-descendants"
        accessibilityElementsHidden
        style={{ fontSize: size * 0.33, fontWeight: '700', color }}
      >
        {initiales(name)}
      </Text>
    </View>
  );
}
