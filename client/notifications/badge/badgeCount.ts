// The count of pending items: unread messages, new reactions to the user's messages, member requests
// waiting for the user, and received invitations. Missing data counts as 0.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';

export interface BadgeSources {
  unread: unknown;
  reactions: unknown;
  requests: unknown;
  invitations: unknown;
}

const lengthOf = (value: unknown): number => (Array.isArray(value) ? value.length : 0);

/** The received list of the cached invitations (sent ones are not pending for this user). */
export function receivedInvitations(invitations: unknown): unknown {
  return invitations && typeof invitations === 'object' ? (invitations as { received?: unknown }).received : undefined;
}

export function badgeCount(sources: BadgeSources): number {
  return lengthOf(sources.unread) + lengthOf(sources.reactions) + lengthOf(sources.requests) + lengthOf(receivedInvitations(sources.invitations));
}

/** The four count sources as the cache holds them now. */
export function cachedBadgeSources(client: QueryClient): BadgeSources {
  return {
    unread: client.getQueryData(queryKeys.getUnreadWorkspaceMessages()),
    reactions: client.getQueryData(queryKeys.getNewMessageReactions()),
    requests: client.getQueryData(queryKeys.getPendingUserRequests()),
    invitations: client.getQueryData(queryKeys.getInvitations()),
  };
}

/** The query keys whose data the count is made of. */
export const BADGE_SOURCE_KEYS = [
  queryKeys.getUnreadWorkspaceMessages(),
  queryKeys.getNewMessageReactions(),
  queryKeys.getPendingUserRequests(),
  queryKeys.getInvitations(),
] as const;
