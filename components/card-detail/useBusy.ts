// Which of a section's controls have a write under way: the control shows it is busy until the
// write ends (the call function may wait up to 7 s between attempts), and a second press meanwhile
// sends nothing.
import { useCallback, useRef, useState } from 'react';

export function useBusy() {
  const running = useRef(new Set<string>());
  const [, setVersion] = useState(0);
  const run = useCallback(async <T,>(key: string, write: () => Promise<T>): Promise<T | undefined> => {
    if (running.current.has(key)) return undefined;
    running.current.add(key);
    setVersion((v) => v + 1);
    try {
      return await write();
    } finally {
      running.current.delete(key);
      setVersion((v) => v + 1);
    }
  }, []);
  const isBusy = useCallback((key: string) => running.current.has(key), []);
  return { run, isBusy };
}

export type Busy = ReturnType<typeof useBusy>;
