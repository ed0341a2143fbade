// The platform's secure key store. The desktop has none and nothing writes one: removing an item does nothing.
export const SAVED_CREDENTIALS_KEY = 'orvel-saved-creds';

export async function deleteSecureItem(_name: string): Promise<void> {}
