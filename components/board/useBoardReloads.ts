// Where the board reloads: each later focus of the screen (the mount has loaded already), each
// rise of the reload counter, and pull-to-refresh.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useFocusEffect } from 'expo-router';

export function useBoardReloads(reload: () => Promise<void>, refreshKey: number) {
  const reloadRef = useRef(reload);
  reloadRef.current = reload;

  const focusedOnce = useRef(false);
  useFocusEffect(
    useCallback(() => {
      if (!focusedOnce.current) {
        focusedOnce.current = true;
        return;
      }
      void reloadRef.current();
    }, []),
  );

  const lastKey = useRef(refreshKey);
  useEffect(() => {
    if (refreshKey === lastKey.current) return;
    lastKey.current = refreshKey;
    if (refreshKey > 0) void reloadRef.current();
  }, [refreshKey]);

  const [refreshing, setRefreshing] = useState(false);
  const pullRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      await reloadRef.current();
    } finally {
      setRefreshing(false);
    }
  }, []);

  return { refreshing, pullRefresh };
}
