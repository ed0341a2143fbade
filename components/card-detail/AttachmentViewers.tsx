// Full-screen viewers of an image attachment and of a video attachment.
import { Platform, Pressable, StyleSheet, Text, View, useWindowDimensions } from 'react-native';
import { dialogRole, useDialog } from '../../lib/modalView';
import i18n from '../../i18n';
import AuthImage from '../AuthImage';
import { paths, type Attachment } from '../../lib/records';
import type { Palette } from '../../lib/theme';
import { ModalLayer } from '../ModalLayer';

/** A viewer is a dialog named by the file it shows. */
function Frame({ backdrop, name, onClose, children, testID }: { backdrop: string; name: string; onClose: () => void; children: React.ReactNode; testID: string }) {
  // Over the card sheet: Escape closes the viewer only.
  const frame = useDialog<View>(true, onClose);
  return (
    <ModalLayer animationType="fade" onRequestClose={onClose}>
      <View ref={frame} {...dialogRole(name)} style={[styles.backdrop, { backgroundColor: backdrop }]} testID={testID}>
        <Pressable onPress={onClose} accessibilityRole="button" accessibilityLabel={i18n.t('a11y.close')} style={styles.close} testID="viewer-close">
          <Text style={styles.closeText}>✕</Text>
        </Pressable>
        {children}
      </View>
    </ModalLayer>
  );
}

export function ImageViewer(props: { attachment: Attachment; serverUrl: string; token: string; colors: Palette; onDownload: () => void; onClose: () => void }) {
  const { attachment: a, serverUrl, token, colors: c, onDownload, onClose } = props;
  const { width, height } = useWindowDimensions();
  return (
    <Frame backdrop="rgba(0,0,0,0.92)" name={a.filename || 'Image'} onClose={onClose} testID="image-viewer">
      <AuthImage
        uri={serverUrl + paths.attachmentDownload(a.id)}
        token={token}
        style={{ width: width * 0.9, height: height * 0.7 }}
        resizeMode="contain"
        accessibilityLabel={a.filename || 'Image'}
      />
      <Pressable onPress={onDownload} accessibilityRole="button" style={[styles.button, { backgroundColor: c.brand }]} testID="viewer-download">
        <Text style={styles.buttonText}>⬇ Télécharger</Text>
      </Pressable>
    </Frame>
  );
}

/** Plays the video at once, with the platform's own controls. */
export function VideoPreview({ url }: { url: string }) {
  if (Platform.OS !== 'web') return null;
  return <video src={url} autoPlay controls playsInline style={{ width: '100%', height: 300, objectFit: 'contain' }} data-testid="video-preview" />;
}

export function VideoViewer(props: { url: string; filename: string; downloadLabel: string; colors: Palette; onDownload: () => void; onClose: () => void }) {
  const { url, filename, downloadLabel, colors: c, onDownload, onClose } = props;
  return (
    <Frame backdrop="rgba(0,0,0,0.95)" name={filename || 'Video'} onClose={onClose} testID="video-viewer">
      <VideoPreview url={url} />
      <Pressable onPress={onDownload} accessibilityRole="button" style={[styles.button, { backgroundColor: c.brand }]} testID="viewer-download">
        <Text style={styles.buttonText}>{downloadLabel}</Text>
      </Pressable>
    </Frame>
  );
}

const styles = StyleSheet.create({
  backdrop: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  close: { position: 'absolute', top: 50, right: 20, padding: 10, zIndex: 2 },
  closeText: { color: '#fff', fontSize: 22, fontWeight: '700' },
  button: { marginTop: 20, borderRadius: 10, paddingHorizontal: 28, paddingVertical: 12 },
  buttonText: { color: '#fff', fontSize: 14, fontWeight: '700' },
});
