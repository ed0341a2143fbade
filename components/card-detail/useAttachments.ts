// The attachments' actions: upload, delete (clearing the cover it was), downloads and viewers.
import { useCallback, useEffect, useRef, useState } from 'react';
import { confirmAsync, notify } from '../../lib/dialogs';
import { showToast } from '../../stores/toast';
import type { Attachment } from '../../lib/records';
import { deleteAttachmentRoad } from '../../queries/cardDetail';
import { downloadAttachment, fetchAttachmentUrl, uploadRoad } from '../../queries/attachments';
import type { SheetCtx } from './sheetContext';
import { useBusy } from './useBusy';
import { isSaid } from '../../lib/notices';

export function useAttachments(ctx: SheetCtx) {
  const { detail, updateDetail, readOnly, t } = ctx;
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
        const r = await ctx.writes.press<Attachment>({
          ...uploadRoad(cardId, content, name, type),
          list: async () => (await ctx.reloadCard())?.attachments ?? null,
          known: () => (ctx.detail?.attachments ?? []).map((x) => x.id),
          show: (made) => updateDetail((d) => (d.id !== cardId || (d.attachments ?? []).some((x) => x.id === made.id) ? d : { ...d, attachments: [...(d.attachments ?? []), made] })),
          onRefusal: (text) => notify(t('common.error'), text),
        });
        // A failure the server gave no text for (it answered nothing readable).
        if (r.outcome === 'refused' && !isSaid(r.error)) notify(t('common.error'), t('cardDetail.uploadFailed'));
      } finally {
        setUploading(false);
      }
    },
    [cardId, ctx, readOnly, t, updateDetail],
  );

  const busy = useBusy();
  const deleteAttachment = (a: Attachment) =>
    busy.run('delete:' + a.id, async () => {
      const yes = await confirmAsync(t('common.delete'), t('cardDetail.confirmDeleteAttachmentMsg'), { confirmLabel: t('common.delete') });
      if (!yes || !cardId) return;
      // The answer and a read-back alike put the attachments and the cover on screen and tell the host.
      await ctx.cardWrites.writeCard(deleteAttachmentRoad(ctx.cardWrites, cardId, a.id));
    });

  const download = useCallback(
    async (a: Attachment) => {
      try {
        await downloadAttachment(a);
      } catch {
        notify(t('common.error'), t('cardDetail.downloadFailed'));
      }
    },
    [t],
  );

  const latestVideo = useRef(0);
  const openVideo = useCallback(
    async (a: Attachment) => {
      const n = ++latestVideo.current;
      setLoadingId(a.id);
      try {
        const url = await fetchAttachmentUrl(a);
        if (n === latestVideo.current) setVideo({ attachment: a, url });
        else URL.revokeObjectURL(url);
      } catch {
        notify(t('common.error'), t('cardDetail.loadFailed'));
      } finally {
        setLoadingId((id) => (id === a.id ? null : id));
      }
    },
    [t],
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
