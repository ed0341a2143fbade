// The creates of one mounted screen: their late reads end when it goes.
import { useEffect, useState } from 'react';
import { createWrites, type CreateWrites } from './writeOutcome';

export function useCreateWrites(lateReadsMs?: readonly number[]): CreateWrites {
  const [writes] = useState(() => createWrites({ lateReadsMs }));
  useEffect(() => () => writes.dispose(), [writes]);
  return writes;
}
