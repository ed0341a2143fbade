// An image the server gives only with the bearer token; nothing is drawn until it has arrived.
import { useEffect, useState } from 'react';
import { Image, type ImageProps } from 'react-native';

interface AuthImageProps {
  uri: string;
  token: string;
  style?: ImageProps['style'];
  resizeMode?: ImageProps['resizeMode'];
  accessibilityLabel?: string;
}

export default function AuthImage({ uri, token, style, resizeMode, accessibilityLabel }: AuthImageProps) {
  const [local, setLocal] = useState<string | null>(null);

  useEffect(() => {
    setLocal(null);
    let alive = true;
    let made: string | null = null;
    fetch(uri, { headers: { Authorization: `Bearer ${token}` } })
      .then((res) => res.blob())
      .then((blob) => {
        made = URL.createObjectURL(blob);
        if (alive) setLocal(made);
        else URL.revokeObjectURL(made);
      })
      .catch(() => {
        // A failed download shows nothing.
      });
    return () => {
      alive = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [uri, token]);

  if (!local) return null;
  return <Image source={{ uri: local }} style={style} resizeMode={resizeMode} accessibilityLabel={accessibilityLabel} />;
}
