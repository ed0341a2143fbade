// Keeps a second press from sending anything while the first one's request runs.
export interface BusyGuard {
  /** Runs `task` unless one with the same key is still running; resolves to undefined when skipped. */
  run<T>(key: string, task: () => Promise<T>): Promise<T | undefined>;
  busy(key: string): boolean;
}

export function createBusyGuard(): BusyGuard {
  const running = new Set<string>();
  return {
    async run(key, task) {
      if (running.has(key)) return undefined;
      running.add(key);
      try {
        return await task();
      } finally {
        running.delete(key);
      }
    },
    busy: (key) => running.has(key),
  };
}
