// Push notifications are not offered on the desktop; registration keeps its place for the callers.
export async function registerPushToken(_serverUrl: string, _token: string): Promise<void> {}

export async function unregisterPushToken(_serverUrl: string, _token: string): Promise<void> {}
