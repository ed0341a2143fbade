// An image the server gives only with the bearer token; nothing is drawn until it has arrived.
import { Image, type ImageProps } from 'react-native';
import { useAuthorisedImage } from '../lib/useAuthorisedImage';
import { useAuthStore } from '../stores/auth';

interface AuthImageProps {
  uri: string;
  token: string;
  /** The session's server; the session store's when not given. The token goes to its origin only. */
  serverUrl?: string;
  style?: ImageProps['style'];
  resizeMode?: ImageProps['resizeMode'];
  accessibilityLabel?: string;
}

export default function AuthImage({ uri, token, serverUrl, style, resizeMode, accessibilityLabel }: AuthImageProps) {
  const sessionServer = useAuthStore((s) => s.serverUrl);
  const image = useAuthorisedImage(uri, token, serverUrl ?? sessionServer, { requireToken: false });
  if (!image.src || image.failed) return null;
  return (
    <Image source={{ uri: image.src }} style={style} resizeMode={resizeMode} accessibilityLabel={accessibilityLabel} onError={image.markFailed} />
  );
}
