// Text typed but not saved, and writes not yet settled: while the page holds either, it asks before it is
// closed or reloaded (the shell closes through the web view's close request, so the page can answer).
import { useEffect } from 'react';

let holds = 0;
let dirtyEditors = 0;

function onBeforeUnload(e: BeforeUnloadEvent): void {
  e.preventDefault();
  // Older engines ask only when a text is set.
  e.returnValue = '';
}

/** Holds the page open (it asks before going) until the returned release is called; releasing twice is once. */
export function holdUnload(): () => void {
  if (typeof window === 'undefined') return () => undefined;
  holds++;
  if (holds === 1) window.addEventListener('beforeunload', onBeforeUnload);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds--;
    if (holds === 0) window.removeEventListener('beforeunload', onBeforeUnload);
  };
}

/** True while some editor of the page holds unsaved text. */
export function hasUnsavedText(): boolean {
  return dirtyEditors > 0;
}

/** Marks the calling editor's text as unsaved while `dirty` holds. */
export function useUnsavedText(dirty: boolean): void {
  useEffect(() => {
    if (!dirty) return;
    dirtyEditors++;
    const release = holdUnload();
    return () => {
      dirtyEditors--;
      release();
    };
  }, [dirty]);
}
