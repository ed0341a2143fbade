// What an attachment is shown as, from its media type first and then its file extension.
import type { Attachment } from '../records';

export type AttachmentKind = 'image' | 'audio' | 'video' | 'document' | 'other';

const AUDIO_EXT = ['mp3', 'm4a', 'aac', 'ogg', 'flac', 'wav', 'opus'];
const VIDEO_EXT = ['mp4', 'mov', 'webm', 'mkv', 'avi'];

export function extensionOf(filename: string): string {
  const i = filename.lastIndexOf('.');
  return i < 0 ? '' : filename.slice(i + 1).toLowerCase();
}

export function attachmentKind(a: Pick<Attachment, 'mime_type' | 'filename'>): AttachmentKind {
  const type = (a.mime_type ?? '').toLowerCase();
  const ext = extensionOf(a.filename ?? '');
  if (type.startsWith('image/')) return 'image';
  if (type.startsWith('audio/') || AUDIO_EXT.includes(ext)) return 'audio';
  if (type.startsWith('video/') || VIDEO_EXT.includes(ext)) return 'video';
  if (type === 'application/pdf') return 'document';
  return 'other';
}

export const KIND_GLYPHS: Record<Exclude<AttachmentKind, 'image'>, string> = {
  audio: 'musical-notes-outline',
  video: 'film-outline',
  document: 'document-text-outline',
  other: 'attach-outline',
};

/** The size under a chip: kilobytes rounded to a whole number, and " Ko". */
export function sizeText(size: number): string {
  return `${Math.round((Number.isFinite(size) ? size : 0) / 1024)} Ko`;
}

/** The chip's accessibility label: what pressing it does, and the file. */
export function chipLabel(kind: AttachmentKind, filename: string): string {
  if (kind === 'audio') return 'Play ' + filename;
  if (kind === 'video') return 'Play video ' + filename;
  return 'Download ' + filename;
}

export const DEFAULT_MEDIA_TYPE = 'application/octet-stream';
