// Text typed but not saved: while any editor holds some, the page asks before it is closed or
// reloaded (the shell closes through the web view's close request, so the page can answer).
import { useEffect } from 'react';

let dirtyEditors = 0;

function onBeforeUnload(e: BeforeUnloadEvent): void {
  e.preventDefault();
  // Older engines ask only when a text is set.
  e.returnValue = '';
}

/** True while some editor of the page holds unsaved text. */
export function hasUnsavedText(): boolean {
  return dirtyEditors > 0;
}

/** Marks the calling editor's text as unsaved while `dirty` holds. */
export function useUnsavedText(dirty: boolean): void {
  useEffect(() => {
    if (!dirty || typeof window === 'undefined') return;
    dirtyEditors++;
    if (dirtyEditors === 1) window.addEventListener('beforeunload', onBeforeUnload);
    return () => {
      dirtyEditors--;
      if (dirtyEditors === 0) window.removeEventListener('beforeunload', onBeforeUnload);
    };
  }, [dirty]);
}
