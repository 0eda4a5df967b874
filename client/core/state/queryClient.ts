import { QueryClient } from '@tanstack/react-query';

/**
 * The query cache: no refetch on focus, stale at once, never evicted, offline-first with three
 * retries after 1, 2 and 4 seconds (doubling, capped at 30 s), refetch of stale queries on reconnect.
 * Mutations are not retried unless their owner says so.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        refetchOnWindowFocus: false,
        staleTime: 0,
        gcTime: Infinity,
        networkMode: 'offlineFirst',
        retry: 3,
        retryDelay: (failureCount) => Math.min(1000 * 2 ** failureCount, 30000),
        refetchOnReconnect: true,
      },
      mutations: {
        retry: false,
      },
    },
  });
}

export const queryClient = createQueryClient();
