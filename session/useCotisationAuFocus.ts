import { useCallback } from 'react';
import { useFocusEffect } from 'expo-router';
import { useAuthStore } from '../stores/auth';
import { useCotisationStore } from '../stores/cotisation';

/** Refreshes the membership state each time the screen gains focus, and on server or token changes while focused. */
export function useCotisationAuFocus(): void {
  const serverUrl = useAuthStore((s) => s.serverUrl);
  const token = useAuthStore((s) => s.token);
  useFocusEffect(
    useCallback(() => {
      void useCotisationStore.getState().rafraichir(serverUrl, token);
    }, [serverUrl, token]),
  );
}

export default useCotisationAuFocus;
