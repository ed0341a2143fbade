// The seam between the call function and whoever holds the session: the client reads the session and
// reports an expiry through here, and the stores learn of a sign-out by subscribing, so that neither side
// imports the other.

/** The session as the call function needs it. `id` changes whenever another session takes its place. */
export interface SessionView {
  id: number;
  token: string | null;
  refreshToken: string | null;
  serverUrl: string;
}

export interface SessionSource {
  current(): SessionView;
  /** Stores a refresh's tokens when session `id` is still the current one; false when it is not. */
  renew(id: number, accessToken: string | null, refreshToken: string | null): boolean;
}

const NO_SESSION: SessionSource = {
  current: () => ({ id: 0, token: null, refreshToken: null, serverUrl: '' }),
  renew: () => false,
};

let source: SessionSource = NO_SESSION;

/** Called once by the session store. */
export function provideSession(next: SessionSource): void {
  source = next;
}

export function currentSession(): SessionView {
  return source.current();
}

export function renewSession(id: number, accessToken: string | null, refreshToken: string | null): boolean {
  return source.renew(id, accessToken, refreshToken);
}

type Listener<T> = (value: T) => void;

function channel<T>() {
  const listeners = new Set<Listener<T>>();
  return {
    subscribe(listener: Listener<T>): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    emit(value: T): void {
      for (const listener of [...listeners]) listener(value);
    },
  };
}

const expiries = channel<number>();
const signOuts = channel<void>();

/** The server no longer accepts session `id`: its holder closes it if it is still the current one. */
export function reportExpiry(id: number): void {
  expiries.emit(id);
}

export const onExpiry = expiries.subscribe;

/** Told right after the session has been closed, for the stores that hold data of it. */
export const onSignOut = signOuts.subscribe;

export function announceSignOut(): void {
  signOuts.emit();
}
