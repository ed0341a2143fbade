// Dictation is not part of this build: the hook answers "idle" and a toggle that does nothing.
export type SttState = 'idle';

export function useStt(): { state: SttState; toggle: () => Promise<void> } {
  return { state: 'idle', toggle: async () => undefined };
}
