import AsyncStorage from '@react-native-async-storage/async-storage';
import type { PersistOptions, PersistStorage, StorageValue } from 'zustand/middleware';

// Every persisted store keeps one item: the JSON text of {state, version: 0},
// where `state` holds the store's data fields only.

export const STORE_VERSION = 0;

class UnreadableRecord extends Error {}

/**
 * Reads and writes the envelope. A record that cannot be read or parsed makes
 * the load fail, so the store stays at its initial values and never reports
 * itself hydrated; a record of another numeric version reads as absent (it is
 * overwritten at the next change). Write failures are swallowed.
 */
export function envelopeStorage<S>(): PersistStorage<S> {
  return {
    async getItem(name: string): Promise<StorageValue<S> | null> {
      const text = await AsyncStorage.getItem(name);
      if (text === null || text === undefined) return null;
      const envelope: unknown = JSON.parse(text);
      if (envelope === null || typeof envelope !== 'object' || Array.isArray(envelope)) {
        throw new UnreadableRecord(name);
      }
      const { version, state } = envelope as { version?: unknown; state?: unknown };
      if (typeof version === 'number' && version !== STORE_VERSION) return null;
      return { state: state as S, version: STORE_VERSION };
    },
    async setItem(name: string, value: StorageValue<S>): Promise<void> {
      try {
        await AsyncStorage.setItem(name, JSON.stringify(value));
      } catch {
        // Not reported: the store keeps its state in memory.
      }
    },
    async removeItem(name: string): Promise<void> {
      try {
        await AsyncStorage.removeItem(name);
      } catch {
        // Ignored, as for writes.
      }
    },
  };
}

function pick<S>(state: S, fields: readonly (keyof S)[]): Partial<S> {
  const out: Partial<S> = {};
  for (const f of fields) out[f] = state[f];
  return out;
}

/**
 * The persist options shared by every persisted store: envelope, version 0,
 * only `fields` written, and at load the stored members of those fields merged
 * one by one over the initial values (anything else in the record is ignored,
 * so a stray member can never replace an action).
 */
export function persistedOptions<S>(
  name: string,
  fields: readonly (keyof S)[],
  extra: Partial<PersistOptions<S, Partial<S>>> = {},
): PersistOptions<S, Partial<S>> {
  return {
    name,
    version: STORE_VERSION,
    storage: envelopeStorage<Partial<S>>(),
    partialize: (state) => pick(state, fields),
    merge: (persisted, current) => {
      if (persisted === null || typeof persisted !== 'object' || Array.isArray(persisted)) return current;
      const next = { ...current };
      for (const f of fields) {
        if (Object.prototype.hasOwnProperty.call(persisted, f)) {
          (next as any)[f] = (persisted as any)[f];
        }
      }
      return next;
    },
    ...extra,
  };
}
