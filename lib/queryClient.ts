// The one query client for server data. It sends no request of its own: the call function already
// retries, and each screen reloads exactly where it should (focus, refreshKey, pull-to-refresh).
import { QueryCache, QueryClient } from '@tanstack/react-query';
import i18n from '../i18n';
import { isUnreadableRead } from './api';
import { reportApiNotice } from './notices';

export function makeQueryClient(): QueryClient {
  return new QueryClient({
    // A load answered with a page that is not the server's gets no toast from the call function: the
    // screen's load failure is said here, once for every screen that loads through this client.
    queryCache: new QueryCache({
      onError: (error) => {
        if (isUnreadableRead(error)) reportApiNotice({ message: i18n.t('cardDetail.loadFailed'), type: 'error' });
      },
    }),
    defaultOptions: {
      queries: {
        retry: false,
        refetchOnWindowFocus: false,
        refetchOnReconnect: false,
        refetchOnMount: false,
        staleTime: Infinity,
        gcTime: 5 * 60 * 1000,
      },
      mutations: { retry: false },
    },
  });
}

export const queryClient = makeQueryClient();
