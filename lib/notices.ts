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

const SAID = Symbol('said');

/** Marks an error whose notice the user has had: whoever catches it says nothing more. */
export function markSaid<E>(error: E): E {
  if (error instanceof Error) (error as Error & { [SAID]?: true })[SAID] = true;
  return error;
}

/** True for an error the user has been told of already (a toast of the call function's, or the write layer's). */
export function isSaid(err: unknown): boolean {
  return err instanceof Error && (err as Error & { [SAID]?: true })[SAID] === true;
}
