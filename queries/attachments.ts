// A card's attachments: the upload (a create, settled by listing the card's attachments), and the content
// fetched with the session's bearer token (no time-out, retry or refresh) and saved through a link element.
import { uploadFile } from '../lib/api';
import { DEFAULT_MEDIA_TYPE } from '../lib/cards/attachments';
import { paths, type Attachment } from '../lib/records';
import type { CreateRoad } from './creates';
import { useAuthStore } from '../stores/auth';

/** How long a download's object address lives after the link was activated. */
export const DOWNLOAD_URL_LIFE_MS = 10000;

export async function fetchAttachmentUrl(a: Pick<Attachment, 'id'>): Promise<string> {
  const { serverUrl, token } = useAuthStore.getState();
  const res = await fetch(serverUrl + paths.attachmentDownload(a.id), { headers: { Authorization: 'Bearer ' + (token ?? '') } });
  if (!res.ok) throw new Error('download failed');
  return URL.createObjectURL(await res.blob());
}

/** Saves the attachment's content as a file named after it. */
export async function downloadAttachment(a: Pick<Attachment, 'id' | 'filename'>): Promise<void> {
  const url = await fetchAttachmentUrl(a);
  const link = document.createElement('a');
  link.href = url;
  link.download = a.filename;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
}

/** The upload of a file to a card, as a create: its send, and what tells its record among the card's attachments. */
export function uploadRoad(
  cardId: string,
  content: Blob,
  name: string,
  type: string | null | undefined,
): Pick<CreateRoad<Attachment>, 'target' | 'fields' | 'send' | 'id' | 'matches'> {
  return {
    target: 'attachments:' + cardId,
    fields: { filename: name, size: content.size },
    send: async () => {
      const form = new FormData();
      form.append('file', new Blob([content], { type: type || DEFAULT_MEDIA_TYPE }), name);
      const made = await uploadFile<Attachment>(useAuthStore.getState().serverUrl, paths.cardAttachments(cardId), form);
      return made && typeof made === 'object' ? made : null;
    },
    id: (x) => x.id,
    // A file of that name and size that was not on the card is this one (a size the server leaves out matches).
    matches: (x) => x.filename === name && (typeof x.size !== 'number' || x.size === content.size),
  };
}
