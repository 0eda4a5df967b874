// Publishing the count: on the launcher (desktop shell) and to the push-notification service.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { BADGE_SOURCE_KEYS, badgeCount, cachedBadgeSources } from './badgeCount';

export interface BadgeSyncDeps {
  inShell: () => boolean;
  /** The host's "set_badge"; its failure is ignored. */
  setHostBadge: (count: number) => Promise<unknown>;
  syncNotificationCounts: (count: number) => Promise<void>;
}

/**
 * One sync: the count read from the cache at this moment, to the host (not awaited) and to the
 * service. Failures are neither reported nor retried: the next trigger sends a fresh count.
 */
export function syncBadge(client: QueryClient, deps: BadgeSyncDeps): number {
  const count = badgeCount(cachedBadgeSources(client));
  if (deps.inShell()) deps.setHostBadge(count).catch(() => undefined);
  deps.syncNotificationCounts(count).catch(() => undefined);
  return count;
}

/** The fetches whose first settling, once signed in, starts the count. */
export const BADGE_FIRST_FETCH_KEYS = [
  queryKeys.getConnections(),
  queryKeys.getInvitations(),
  queryKeys.getUnreadWorkspaceMessages(),
  queryKeys.getNewMessageReactions(),
] as const;

function settled(client: QueryClient, queryKey: readonly unknown[]): boolean {
  const state = client.getQueryState(queryKey);
  return state !== undefined && (state.dataUpdatedAt > 0 || state.errorUpdatedAt > 0);
}

const sameKey = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((part, i) => part === b[i]);

export interface BadgeWatchOptions extends BadgeSyncDeps {
  /** The badge-initialised flag of the client state (reset by sign-out). */
  isInitialized: () => boolean;
  setInitialized: (value: boolean) => void;
}

/**
 * While signed in: the first sync once the first fetches of connections, invitations, unread messages
 * and new reactions have all settled; then one sync whenever a count source changes in the cache (a
 * refetch after a hub event, the read marker, an invitation dropped or accepted, a member request
 * handled, a group deleted). Changes arriving together make one sync. Returns the function that stops
 * watching.
 */
export function watchBadgeSources(client: QueryClient, options: BadgeWatchOptions): () => void {
  let scheduled = false;
  const schedule = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      syncBadge(client, options);
    });
  };
  const tryFirstSync = () => {
    if (options.isInitialized() || !BADGE_FIRST_FETCH_KEYS.every((key) => settled(client, key))) return;
    options.setInitialized(true);
    syncBadge(client, options);
  };
  const stop = client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated') return;
    const { action } = event;
    if (action.type !== 'success' && action.type !== 'error') return;
    const key = event.query.queryKey as readonly unknown[];
    if (!options.isInitialized()) {
      if (BADGE_FIRST_FETCH_KEYS.some((k) => sameKey(k, key))) tryFirstSync();
      return;
    }
    if (action.type === 'success' && BADGE_SOURCE_KEYS.some((k) => sameKey(k, key))) schedule();
  });
  // The own deletion of a group drops its member requests on the service.
  const stopMutations = client.getMutationCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'success') return;
    const key = event.mutation.options.mutationKey;
    if (key && sameKey(key, mutationKeys.deleteWorksapce)) {
      client.fetchQuery({ queryKey: queryKeys.getPendingUserRequests(), staleTime: 0 }).catch(() => undefined);
    }
  });
  tryFirstSync();
  return () => {
    stop();
    stopMutations();
  };
}
