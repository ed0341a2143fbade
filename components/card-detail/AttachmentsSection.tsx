// The card's attachments: image tiles with the cover toggle, chips for the other kinds, the
// upload through a hidden file input, and the viewers.
import { useRef } from 'react';
import { Ionicons } from '@expo/vector-icons';
import { ActivityIndicator, Platform, Pressable, StyleSheet, Text, View } from 'react-native';
import AuthImage from '../AuthImage';
import { notify } from '../../lib/dialogs';
import { paths, type Attachment } from '../../lib/records';
import { KIND_GLYPHS, attachmentKind, chipLabel, sizeText } from '../../lib/cards/attachments';
import { ImageViewer, VideoViewer } from './AttachmentViewers';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { useAttachments } from './useAttachments';
import { useBusy } from './useBusy';

export function AttachmentsSection({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, t, readOnly, serverUrl, token, detail, saveCardFields } = ctx;
  const ops = useAttachments(ctx);
  const busy = useBusy();
  const input = useRef<HTMLInputElement | null>(null);
  const attachments = detail?.attachments ?? [];
  const cover = detail?.cover_attachment_id ?? null;

  const onPicked = (e: { target: HTMLInputElement }) => {
    const file = e.target.files?.[0];
    // Cleared so that picking the same file again is a change too.
    e.target.value = '';
    if (file) void ops.uploadAttachment(file, file.name, file.type);
  };

  const pressChip = (a: Attachment) => {
    const kind = attachmentKind(a);
    if (kind === 'audio') notify(t('cardDetail.audioTitle'), t('cardDetail.audioUnavailable'));
    else if (kind === 'video') void ops.openVideo(a);
    else void ops.download(a);
  };

  const deleteMark = (a: Attachment) =>
    !readOnly && (
      <Pressable
        onPress={() => void ops.deleteAttachment(a)}
        disabled={ops.isBusy('delete:' + a.id)}
        aria-busy={ops.isBusy('delete:' + a.id) || undefined}
        accessibilityRole="button"
        accessibilityLabel={t('a11y.deleteNamed', { name: a.filename })}
        hitSlop={6}
      >
        <Text style={{ color: c.textDim, fontSize: 14 }}>✕</Text>
      </Pressable>
    );

  return (
    <View style={[styles.section, { borderTopColor: c.divider }]} testID="card-attachments">
      <View style={styles.head}>
        <Text style={[sectionLabel, { color: c.textMuted }]}>
          {t('cardDetail.attachmentsLabel')}
          {attachments.length > 0 ? ` (${attachments.length})` : ''}
        </Text>
        {!readOnly &&
          (ops.uploading ? (
            <ActivityIndicator size="small" color={c.brand} accessibilityLabel={t('a11y.uploading')} />
          ) : (
            <Pressable onPress={() => input.current?.click()} accessibilityRole="button" accessibilityLabel={t('a11y.addAttachment')} testID="add-attachment">
              <Text style={{ fontSize: 20, fontWeight: '300', color: c.brandText }}>+</Text>
            </Pressable>
          ))}
        {Platform.OS === 'web' && <input ref={input} type="file" style={{ display: 'none' }} onChange={onPicked} data-testid="attachment-input" />}
      </View>

      {attachments.map((a) => {
        const kind = attachmentKind(a);
        if (kind === 'image') {
          const isCover = cover === a.id;
          return (
            <View key={a.id} style={[styles.tile, { backgroundColor: c.surfaceAlt }]} testID={'attachment-' + a.id}>
              <Pressable onPress={() => ops.setImageShown(a)} accessibilityRole="button" accessibilityLabel={t('a11y.viewImage', { name: a.filename })}>
                <AuthImage uri={serverUrl + paths.attachmentDownload(a.id)} token={token} style={styles.tileImage} resizeMode="cover" accessibilityLabel={a.filename} />
              </Pressable>
              <View style={styles.tileFoot}>
                <Text numberOfLines={1} style={[styles.tileName, { color: c.textSecondary }]}>
                  {a.filename}
                </Text>
                {!readOnly && (
                  <Pressable
                    onPress={() => void busy.run('cover', () => saveCardFields({ cover_attachment_id: isCover ? null : a.id }))}
                    disabled={busy.isBusy('cover')}
                    aria-busy={busy.isBusy('cover') || undefined}
                    accessibilityRole="button"
                    accessibilityLabel={t('cardDetail.setCover')}
                    aria-pressed={isCover}
                    testID={'cover-toggle-' + a.id}
                  >
                    <Ionicons name={isCover ? 'image' : 'image-outline'} size={16} color={isCover ? c.brand : c.textDim} />
                  </Pressable>
                )}
                {deleteMark(a)}
              </View>
            </View>
          );
        }
        const loading = ops.loadingId === a.id;
        return (
          <View key={a.id} style={[styles.chip, { backgroundColor: c.surfaceAlt }]} testID={'attachment-' + a.id}>
            <Pressable disabled={loading} onPress={() => pressChip(a)} accessibilityRole="button" accessibilityLabel={chipLabel(kind, a.filename)} style={styles.chipMain}>
              {loading ? (
                <ActivityIndicator size="small" color={c.brand} accessibilityLabel={t('a11y.loadingFile')} />
              ) : (
                <Ionicons name={KIND_GLYPHS[kind] as any} size={20} color={c.textMuted} testID={'glyph-' + kind} />
              )}
              <View style={{ flex: 1 }}>
                <Text numberOfLines={1} style={{ fontSize: 13, fontWeight: '600', color: c.text }}>
                  {a.filename}
                </Text>
                <Text style={{ fontSize: 11, color: c.textMuted }}>{sizeText(a.size)}</Text>
              </View>
            </Pressable>
            <Pressable onPress={() => void ops.download(a)} accessibilityRole="button" accessibilityLabel={t('a11y.downloadFile', { name: a.filename })} hitSlop={6} testID={'download-' + a.id}>
              <Ionicons name="download-outline" size={16} color={c.textDim} />
            </Pressable>
            {deleteMark(a)}
          </View>
        );
      })}
      {attachments.length === 0 && !ops.uploading && <Text style={{ color: c.textDim, fontStyle: 'italic', fontSize: 13 }}>{t('cardDetail.noAttachments')}</Text>}

      {ops.imageShown && (
        <ImageViewer
          attachment={ops.imageShown}
          serverUrl={serverUrl}
          token={token}
          colors={c}
          onDownload={() => ops.imageShown && void ops.download(ops.imageShown)}
          onClose={() => ops.setImageShown(null)}
        />
      )}
      {ops.video && (
        <VideoViewer
          url={ops.video.url}
          filename={ops.video.attachment.filename}
          downloadLabel={t('cardDetail.download')}
          colors={c}
          onDownload={() => {
            const shown = (detail?.attachments ?? []).find((x) => x.id === ops.video?.attachment.id);
            if (shown) void ops.download(shown);
          }}
          onClose={ops.closeVideo}
        />
      )}
    </View>
  );
}

/** The cover at the top of the sheet, with its remove button. */
export function CoverImage({ ctx }: { ctx: SheetCtx }) {
  const { colors: c, t, readOnly, serverUrl, token, detail, saveCardFields } = ctx;
  const cover = detail?.cover_attachment_id;
  const busy = useBusy();
  if (!cover) return null;
  return (
    <View style={[styles.cover, { backgroundColor: c.surfaceAlt }]} testID="card-cover">
      <AuthImage uri={serverUrl + paths.attachmentDownload(cover)} token={token} style={styles.coverImage} resizeMode="cover" />
      {!readOnly && (
        <Pressable
          onPress={() => void busy.run('cover', () => saveCardFields({ cover_attachment_id: null }))}
          disabled={busy.isBusy('cover')}
          aria-busy={busy.isBusy('cover') || undefined}
          accessibilityRole="button"
          accessibilityLabel={t('cardDetail.removeCover')}
          style={[styles.coverRemove, { backgroundColor: c.overlay }]}
        >
          <Ionicons name="close" size={16} color="#fff" />
        </Pressable>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 10 },
  tile: { borderRadius: 10, overflow: 'hidden', marginBottom: 12 },
  tileImage: { width: '100%', height: 200 },
  tileFoot: { flexDirection: 'row', alignItems: 'center', padding: 8, gap: 6 },
  tileName: { flex: 1, fontSize: 12, fontWeight: '500' },
  chip: { flexDirection: 'row', alignItems: 'center', borderRadius: 10, padding: 10, gap: 8, marginBottom: 8 },
  chipMain: { flex: 1, flexDirection: 'row', alignItems: 'center', gap: 8 },
  cover: { borderRadius: 12, overflow: 'hidden', marginBottom: 14, height: 160 },
  coverImage: { width: '100%', height: 160 },
  coverRemove: { position: 'absolute', top: 10, right: 10, width: 28, height: 28, borderRadius: 14, alignItems: 'center', justifyContent: 'center' },
});
