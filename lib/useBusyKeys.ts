// The busy guard of a screen's writing controls, drawn: a control shows that its write runs, and a
// second press meanwhile does nothing (checked on the guard itself, not on the last render).
import { useCallback, useRef, useState } from 'react';
import { createBusyGuard } from './busy';

export function useBusyKeys() {
  const guard = useRef(createBusyGuard()).current;
  const [, setVersion] = useState(0);
  const run = useCallback(
    async <T,>(key: string, task: () => Promise<T>): Promise<T | undefined> => {
      if (guard.busy(key)) return undefined;
      const running = guard.run(key, task);
      setVersion((v) => v + 1);
      try {
        return await running;
      } finally {
        setVersion((v) => v + 1);
      }
    },
    [guard],
  );
  return { run, isBusy: guard.busy };
}

export type BusyKeys = ReturnType<typeof useBusyKeys>;
