import { useQuery } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';

function listLength(value: unknown): number {
  return Array.isArray(value) ? value.length : 0;
}

function useCached(queryKey: readonly unknown[]): unknown {
  return useQuery({ queryKey, enabled: false }).data;
}

/** The dots of the navigation: pending conversation items and received invitations, read from the cache. */
export function useNavigationIndicators(): { workspaces: boolean; people: boolean } {
  const unread = useCached(queryKeys.getUnreadWorkspaceMessages());
  const reactions = useCached(queryKeys.getNewMessageReactions());
  const requests = useCached(queryKeys.getPendingUserRequests());
  const invitations = useCached(queryKeys.getInvitations()) as { received?: unknown } | undefined;
  return {
    workspaces: listLength(unread) + listLength(reactions) + listLength(requests) > 0,
    people: listLength(invitations?.received) > 0,
  };
}
