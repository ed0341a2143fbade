// The page's side of the desktop shell: presence test, launch URL, new-URL events and the URL opener.

export const NEW_URL_EVENT = 'deep-link://new-url';

interface ShellIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: unknown) => void): Promise<() => void>;
}

function ipc(): ShellIpc | null {
  if (typeof window === 'undefined') return null;
  return ((window as unknown as { __ORVEL_IPC__?: ShellIpc }).__ORVEL_IPC__ ?? null) as ShellIpc | null;
}

/** Whether the page runs inside the desktop shell. */
export function estDansShell(): boolean {
  return typeof window !== 'undefined' && (window as unknown as { __ORVEL_SHELL__?: unknown }).__ORVEL_SHELL__ === true;
}

/** Sends one command to the shell; the shell rejects with a plain string. */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = ipc();
  if (!bridge) return Promise.reject('shell bridge unavailable');
  try {
    return bridge.invoke(command, args ?? {}) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

function asUrlList(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter((u): u is string => typeof u === 'string');
}

/** The URLs the process was started with: null when none. */
export async function getCurrentUrls(): Promise<string[] | null> {
  return asUrlList(await invoke('plugin:deep-link|get_current'));
}

/** Calls `handler` with each list of newly opened URLs; resolves to the function that ends the subscription. */
export async function onOpenUrl(handler: (urls: string[]) => void): Promise<() => void> {
  const bridge = ipc();
  if (!bridge) throw 'shell bridge unavailable';
  return bridge.listen(NEW_URL_EVENT, (event) => {
    // The bridge hands an event record with the payload; a bare payload is taken as is.
    const payload =
      event && typeof event === 'object' && !Array.isArray(event) && 'payload' in event
        ? (event as { payload: unknown }).payload
        : event;
    const urls = asUrlList(payload);
    if (urls) handler(urls);
  });
}

/** Opens the URL with the system's default handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}
