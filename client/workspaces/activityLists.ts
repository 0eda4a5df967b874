// The unread, new-reaction and pending-request lists, which the navigation dot and the tab badges
// count from the cache. A refresh fetches even a list no screen has asked for yet.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';

type ActivityListKey =
  | ReturnType<typeof queryKeys.getUnreadWorkspaceMessages>
  | ReturnType<typeof queryKeys.getNewMessageReactions>
  | ReturnType<typeof queryKeys.getPendingUserRequests>;

export function refreshActivityList(client: QueryClient, queryKey: ActivityListKey): Promise<void> {
  return client.fetchQuery({ queryKey, staleTime: 0 }).then(() => undefined);
}

/** The unread and new-reaction lists; settles when both have, whether or not they succeeded. */
export async function refetchActivityLists(client: QueryClient): Promise<void> {
  await Promise.allSettled([
    refreshActivityList(client, queryKeys.getUnreadWorkspaceMessages()),
    refreshActivityList(client, queryKeys.getNewMessageReactions()),
  ]);
}
