// The invitation and connection events of the hub. Invitation ids arrive as text or number.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import { ownUserId } from '../identity/api/myUserProfileQuery';
import {
  cachedInvitations,
  clearSelectedConnection,
  clearSelectedInvitation,
  dropConnection,
  dropInvitation,
  prependSent,
  removeConnectionWorkspace,
  removeInvitationWorkspace,
  replaceInvitation,
} from './peopleCache';
import type { Invitation } from './peopleRecords';

type Payload = Record<string, unknown>;
type Handler = (payload: unknown) => void;

function record(payload: unknown): Payload | undefined {
  return payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Payload) : undefined;
}

function idOf(value: unknown): string | undefined {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : undefined;
}

function invitationOf(payload: unknown): Invitation | undefined {
  const event = record(payload);
  return event && idOf(event.invitation_id) !== undefined ? (event as Invitation) : undefined;
}

function refetch(client: QueryClient, queryKey: readonly unknown[]): void {
  void client.invalidateQueries({ queryKey, exact: true, refetchType: 'all' });
}

/** Drops it wherever the client shows it: both lists, the selection and its pending conversation. */
function forgetInvitation(client: QueryClient, invitationId: unknown): void {
  dropInvitation(client, invitationId);
  clearSelectedInvitation(invitationId);
  removeInvitationWorkspace(client, invitationId);
}

function onSent(client: QueryClient, payload: unknown): void {
  const invitation = invitationOf(payload);
  if (!invitation) return;
  const own = ownUserId(client);
  if (own !== undefined && idOf(invitation.to_user_id) === own) {
    refetch(client, queryKeys.getInvitations());
  } else if (own !== undefined && idOf(invitation.from_user_id) === own) {
    prependSent(client, invitation);
  }
}

function onAccepted(client: QueryClient, payload: unknown): void {
  const invitation = invitationOf(payload);
  if (!invitation) return;
  if (!dropInvitation(client, invitation.invitation_id)) void client.fetchQuery({ queryKey: queryKeys.getInvitations() }).catch(() => undefined);
  refetch(client, queryKeys.getConnections());
  refetch(client, queryKeys.getWorkspaces());
  clearSelectedInvitation(invitation.invitation_id);
}

export function peopleHubHandlers(client: QueryClient): Record<string, Handler> {
  const removed: Handler = (payload) => {
    const id = record(payload)?.invitation_id;
    if (idOf(id) !== undefined) forgetInvitation(client, id);
  };
  return {
    'new-invitation-sent': (payload) => onSent(client, payload),
    'new-invitation-accepted': (payload) => onAccepted(client, payload),
    'invitation-removed': removed,
    'sent-invitation-removed': removed,
    // The payload is the id itself. The declined invitation's pending conversation is gone on the
    // service too, so it leaves the list as well.
    'new-invitation-declined': (payload) => {
      const id = idOf(payload) ?? idOf(record(payload)?.invitation_id);
      if (id !== undefined) forgetInvitation(client, id);
    },
    'new-invitation-resent': (payload) => {
      const invitation = invitationOf(payload);
      if (invitation && cachedInvitations(client)) replaceInvitation(client, invitation);
    },
    // The connection's direct conversation is gone on the service whether or not it is the open one.
    'connection-removed': (payload) => {
      const id = record(payload)?.connection_id;
      if (idOf(id) === undefined) return;
      dropConnection(client, id);
      clearSelectedConnection(id);
      removeConnectionWorkspace(client, id);
    },
  };
}
