// The count-source lists a hub event makes stale, as data. Refetching them is all a trigger does: the
// sync follows from the changed data (watchBadgeSources). A list some other handler of the same event
// is already fetching is not fetched twice (the query cache joins the fetch in flight).
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { idText } from '../../workspaces/workspaceRecords';
import { isReactionToOwnMessage, type AlertContext } from '../alerts/alertTable';

type Payload = Record<string, unknown>;
type ListKey = readonly [string];
type Trigger = (payload: Payload, context: AlertContext) => readonly ListKey[];

const unread = queryKeys.getUnreadWorkspaceMessages();
const reactions = queryKeys.getNewMessageReactions();
const requests = queryKeys.getPendingUserRequests();
const invitations = queryKeys.getInvitations();

const onOwnMessage: Trigger = (payload, context) => (isReactionToOwnMessage(payload, context.ownUserId) ? [reactions] : []);
const requestsChanged: Trigger = () => [requests];

const TRIGGERS: Record<string, Trigger> = {
  'new-workspace-message': (payload, context) => (context.workspace(payload.workspace_id, { includeHidden: true }) ? [unread] : []),
  'new-workspace-message-reaction': onOwnMessage,
  'workspace-message-reaction-changed': onOwnMessage,
  'workspace-message-reaction-removed': onOwnMessage,
  'workspace-bookmark-updated': () => [unread, reactions],
  'new-workspace-users': requestsChanged,
  'workspace-user-removed': requestsChanged,
  'new-workspace-user-requests': requestsChanged,
  'new-invitation-sent': (payload, context) =>
    context.ownUserId !== undefined && idText(payload.to_user_id) === context.ownUserId ? [invitations] : [],
};

export const BADGE_TRIGGER_EVENTS = Object.keys(TRIGGERS);

/** The lists to refetch for a hub event. */
export function badgeRefetchesFor(event: string, payload: unknown, context: AlertContext): readonly ListKey[] {
  const fields = payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Payload) : {};
  return Object.hasOwn(TRIGGERS, event) ? (TRIGGERS[event]?.(fields, context) ?? []) : [];
}

export function refetchLists(client: QueryClient, keys: readonly ListKey[]): void {
  for (const queryKey of keys) client.fetchQuery({ queryKey, staleTime: 0 }).catch(() => undefined);
}
