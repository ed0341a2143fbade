// The call function's notices for the user: it reports them here, and the toast store shows them, so that
// the HTTP client imports no store.
import type { ToastType } from './types';

export interface ApiNotice {
  message: string;
  type: ToastType;
}

type Listener = (notice: ApiNotice) => void;

const listeners = new Set<Listener>();

/** Hears every notice of the call function and of uploads; returns the unsubscribe. */
export function onApiNotice(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function reportApiNotice(notice: ApiNotice): void {
  for (const listener of [...listeners]) listener(notice);
}
