// Attachment content: fetched with the bearer token (no time-out, retry or refresh), saved through
// a link element, and picked through a hidden file input.
import { paths, type Attachment } from '../../lib/records';

/** How long a download's object address lives after the link was activated. */
export const DOWNLOAD_URL_LIFE_MS = 10000;

export async function fetchAttachmentUrl(serverUrl: string, token: string, a: Pick<Attachment, 'id'>): Promise<string> {
  const res = await fetch(serverUrl + paths.attachmentDownload(a.id), { headers: { Authorization: 'Bearer ' + token } });
  if (!res.ok) throw new Error('download failed');
  return URL.createObjectURL(await res.blob());
}

/** Saves the attachment's content as a file named after it. */
export async function downloadAttachment(serverUrl: string, token: string, a: Pick<Attachment, 'id' | 'filename'>): Promise<void> {
  const url = await fetchAttachmentUrl(serverUrl, token, a);
  const link = document.createElement('a');
  link.href = url;
  link.download = a.filename;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
}
