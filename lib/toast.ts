// How the toast banner looks and how long it stays; the toast itself is stores/toast's.

/** Fixed colours of the banner, whatever the theme. */
export const TOAST_COLORS = {
  error: { background: '#1A1A1A', text: '#fff' },
  info: { background: '#1A1A1A', text: '#fff' },
  success: { background: '#166534', text: '#fff' },
} as const;

/** How long a toast stays fully shown, and how long it fades out. */
export const TOAST_SHOWN_MS = 3000;
export const TOAST_FADE_MS = 250;
