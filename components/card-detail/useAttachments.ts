// The attachments' actions: upload, delete (clearing the cover it was), downloads and viewers.
import { useCallback, useEffect, useRef, useState } from 'react';
import { uploadFile } from '../../lib/api';
import { confirmAsync, notify } from '../../lib/dialogs';
import { showToast } from '../../stores/toast';
import { paths, type Attachment } from '../../lib/records';
import { deleteAttachmentRoad } from '../../queries/cardDetail';
import { DEFAULT_MEDIA_TYPE } from '../../lib/cards/attachments';
import { downloadAttachment, fetchAttachmentUrl } from './attachmentFiles';
import type { SheetCtx } from './sheetContext';
import { useBusy } from './useBusy';

export function useAttachments(ctx: SheetCtx) {
  const { detail, updateDetail, api, readOnly, serverUrl, token, t, onCardUpdated } = ctx;
  const [uploading, setUploading] = useState(false);
  const [loadingId, setLoadingId] = useState<string | null>(null);
  const [imageShown, setImageShown] = useState<Attachment | null>(null);
  const [video, setVideo] = useState<{ attachment: Attachment; url: string } | null>(null);
  const cardId = detail?.id ?? null;

  // The viewers belong to one card.
  useEffect(() => {
    setImageShown(null);
    setVideo(null);
    setLoadingId(null);
  }, [cardId]);

  // A closed video viewer lets its content go.
  const videoUrl = video?.url ?? null;
  useEffect(() => {
    if (!videoUrl) return;
    return () => URL.revokeObjectURL(videoUrl);
  }, [videoUrl]);

  const uploadAttachment = useCallback(
    async (content: Blob, name: string, type?: string | null) => {
      if (readOnly) {
        showToast(t('cotisation.refusProjetPartage'), 'error');
        return;
      }
      if (!cardId) return;
      setUploading(true);
      try {
        await ctx.writes.press<Attachment>({
          target: 'attachments:' + cardId,
          fields: { filename: name, size: content.size },
          send: async () => {
            const form = new FormData();
            form.append('file', new Blob([content], { type: type || DEFAULT_MEDIA_TYPE }), name);
            const made = await uploadFile<Attachment>(serverUrl, paths.cardAttachments(cardId), form);
            return made && typeof made === 'object' ? made : null;
          },
          list: async () => (await ctx.reloadCard())?.attachments ?? null,
          id: (x) => x.id,
          // A file of that name and size that was not on the card is this one (a size the server leaves out matches).
          matches: (x) => x.filename === name && (typeof x.size !== 'number' || x.size === content.size),
          known: () => (ctx.detail?.attachments ?? []).map((x) => x.id),
          show: (made) => updateDetail((d) => (d.id !== cardId || (d.attachments ?? []).some((x) => x.id === made.id) ? d : { ...d, attachments: [...(d.attachments ?? []), made] })),
        });
      } catch (e) {
        const message = e instanceof Error ? e.message : '';
        notify(t('common.error'), message || t('cardDetail.uploadFailed'));
      } finally {
        setUploading(false);
      }
    },
    [cardId, ctx, readOnly, serverUrl, t, updateDetail],
  );

  const busy = useBusy();
  const deleteAttachment = (a: Attachment) =>
    busy.run('delete:' + a.id, async () => {
      const yes = await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteAttachmentMsg'), { confirmLabel: t('common.delete') });
      if (!yes || !cardId) return;
      try {
        // The answer and a read-back alike put the attachments and the cover on screen and tell the host.
        await ctx.cardWrites.writeCard(deleteAttachmentRoad(ctx.cardWrites, cardId, a.id));
      } catch {
        // Nothing changes.
      }
    });

  const download = useCallback(
    async (a: Attachment) => {
      try {
        await downloadAttachment(serverUrl, token, a);
      } catch {
        notify(t('common.error'), t('cardDetail.downloadFailed'));
      }
    },
    [serverUrl, t, token],
  );

  const latestVideo = useRef(0);
  const openVideo = useCallback(
    async (a: Attachment) => {
      const n = ++latestVideo.current;
      setLoadingId(a.id);
      try {
        const url = await fetchAttachmentUrl(serverUrl, token, a);
        if (n === latestVideo.current) setVideo({ attachment: a, url });
        else URL.revokeObjectURL(url);
      } catch {
        notify(t('common.error'), t('cardDetail.loadFailed'));
      } finally {
        setLoadingId((id) => (id === a.id ? null : id));
      }
    },
    [serverUrl, t, token],
  );

  return {
    uploading,
    loadingId,
    imageShown,
    setImageShown,
    video,
    closeVideo: () => setVideo(null),
    uploadAttachment,
    deleteAttachment,
    isBusy: busy.isBusy,
    download,
    openVideo,
  };
}
