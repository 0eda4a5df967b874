import type { QueryClient } from '@tanstack/react-query';
import { isAuthenticated, onTokenSetChange } from '../core/session/tokens';

export interface DisconnectableHub {
  disconnect(): Promise<void>;
}

/**
 * Whenever the token set is cleared, by whichever path (sign-out, a refused refresh, a failed terms
 * acceptance), nothing of that user may reach the next one: the query cache is emptied and the hub
 * stopped. The store falls back to its defaults through the restore that clearing the storage asks for.
 */
export function installSessionReset(queryClient: QueryClient, hub: DisconnectableHub): () => void {
  return onTokenSetChange(() => {
    if (isAuthenticated()) return;
    void hub.disconnect().catch(() => undefined);
    queryClient.clear();
  });
}
