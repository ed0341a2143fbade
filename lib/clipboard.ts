// Copying to the clipboard. The web view allows it only within the user's press, so the copy starts
// synchronously, before any await of the caller: call copyText first, then do the rest.

function copyWithField(text: string): boolean {
  if (typeof document === 'undefined' || !document.body) return false;
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
  }
}

/** Starts the copy at once and resolves to whether the text reached the clipboard. */
export function copyText(text: string): Promise<boolean> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (clipboard?.writeText) {
    let started: Promise<void>;
    try {
      started = clipboard.writeText(text);
    } catch {
      return Promise.resolve(copyWithField(text));
    }
    return started.then(
      () => true,
      () => false,
    );
  }
  return Promise.resolve(copyWithField(text));
}
