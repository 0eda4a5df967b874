// What the user does to connections and invitations: the cache changes, the service calls and
// what each failure leaves behind.
import type { QueryClient } from '@tanstack/react-query';
import { errorCode, errorStatus, isServiceError } from '../core/http/httpClient';
import { queryKeys } from '../core/state/queryKeys';
import { userProfileService } from '../identity/api/userProfileService';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { cachedWorkspaces } from '../workspaces/workspaceListCache';
import type { Workspace } from '../workspaces/workspaceRecords';
import { connectionService } from './api/connectionService';
import { invitationService, type SentInvitation } from './api/invitationService';
import { splitContactName } from './contactName';
import { findConnectionWorkspace, findInvitationWorkspace } from './directWorkspace';
import { cachedInvitations, dropConnection, dropInvitation, removeConnectionWorkspace, removeInvitationWorkspace } from './peopleCache';
import { sameInvitation, type Connection, type Invitation, type InvitationList } from './peopleRecords';

/** Optimistic and not rolled back: the dialog stays open on failure, with the changes kept. */
export async function removeConnection(client: QueryClient, connection: Connection): Promise<void> {
  dropConnection(client, connection.connection_id);
  removeConnectionWorkspace(client, connection.connection_id);
  await connectionService.removeConnection(connection.connection_id);
}

/** Optimistic; the invitation list comes back as it was when the service refuses. */
export async function deleteInvitation(client: QueryClient, invitationId: Invitation['invitation_id']): Promise<void> {
  const before = cachedInvitations(client);
  void client.cancelQueries({ queryKey: queryKeys.getInvitations(), exact: true });
  client.setQueryData<InvitationList>(queryKeys.getInvitations(), (list) =>
    list && { ...list, sent: list.sent.filter((i) => !sameInvitation(i.invitation_id, invitationId)) },
  );
  removeInvitationWorkspace(client, invitationId);
  try {
    await invitationService.deleteInvitation(invitationId);
  } catch (error) {
    if (before) client.setQueryData(queryKeys.getInvitations(), before);
    throw error;
  }
}

const refetchList = (client: QueryClient, queryKey: readonly unknown[]) =>
  client.refetchQueries({ queryKey, exact: true, type: 'all' }).catch(() => undefined);

/** The cached conversation list, fetched again first when the conversation is not in it yet. */
export async function findWorkspaceAfterRefetch(client: QueryClient, find: (list: Workspace[] | undefined) => Workspace | undefined): Promise<Workspace | undefined> {
  const found = find(cachedWorkspaces(client));
  if (found) return found;
  await client.fetchQuery({ queryKey: queryKeys.getWorkspaces(), staleTime: 0 }).catch(() => undefined);
  return find(cachedWorkspaces(client));
}

export function connectionWorkspace(client: QueryClient, connectionId: unknown): Promise<Workspace | undefined> {
  return findWorkspaceAfterRefetch(client, (list) => findConnectionWorkspace(list, connectionId));
}

/** The card shows as accepted with the answer's connection; lists and counts follow. */
export async function acceptInvitation(client: QueryClient, invitationId: Invitation['invitation_id']): Promise<number | string | undefined> {
  const answer = await invitationService.respondToInvitation(invitationId, 'Accepted');
  void recordUsageEvent(USAGE_EVENTS.members.ACCEPT_INVITATION, String(invitationId));
  void refetchList(client, queryKeys.getInvitations());
  void refetchList(client, queryKeys.getConnections());
  setTimeout(() => void refetchList(client, queryKeys.getWorkspaces()), 300);
  return answer.connection_id;
}

/** Not rolled back: the card and the invitation go at once, whatever the service answers. */
export async function declineInvitation(client: QueryClient, invitationId: Invitation['invitation_id']): Promise<void> {
  dropInvitation(client, invitationId);
  removeInvitationWorkspace(client, invitationId);
  void recordUsageEvent(USAGE_EVENTS.members.REJECT_INVITATION, String(invitationId));
  try {
    await invitationService.respondToInvitation(invitationId, 'Rejected');
  } catch {
    // The list tells the truth again; the dialog has moved on.
    void refetchList(client, queryKeys.getInvitations());
  }
}

export async function revokeInvitation(client: QueryClient, invitationId: Invitation['invitation_id']): Promise<void> {
  await deleteInvitation(client, invitationId);
  void recordUsageEvent(USAGE_EVENTS.members.DELETED_INVITATION, String(invitationId));
}

export async function resendInvitation(invitation: Invitation): Promise<void> {
  await invitationService.resendInvitation(invitation.invitation_id, invitation.mobile_number);
  void recordUsageEvent(USAGE_EVENTS.members.RESENT_INVITATION, String(invitation.invitation_id));
}

/** "Request to Connect" from a member's profile; the sent list is fetched afresh. */
export async function requestToConnect(client: QueryClient, user: { user_id: string; first_name?: string | null; last_name?: string | null }): Promise<void> {
  await invitationService.sendUserInvitation(user.user_id, { first_name: user.first_name ?? undefined, last_name: user.last_name ?? undefined });
  void refetchList(client, queryKeys.getInvitations());
}

export type InviteOutcome =
  | { kind: 'abandoned' }
  | { kind: 'sent'; member: boolean; answer: SentInvitation }
  | { kind: 'duplicate' }
  | { kind: 'already-connected' }
  /** `message`: the service's reason when it limited the sender, else none. */
  | { kind: 'failed'; message?: string };

/** The service's reason when it refused because the sender went over a limit (429). */
export function limitMessage(error: unknown): string | undefined {
  if (errorStatus(error) !== 429 || !isServiceError(error)) return undefined;
  const message = error.response?.data?.message;
  return typeof message === 'string' && message ? message : undefined;
}

/** The membership lookup, then the invitation. A failed lookup abandons the send silently. */
export async function inviteByNumber(mobileNumber: string, contactName: string): Promise<InviteOutcome> {
  let member: boolean;
  try {
    member = (await userProfileService.checkIfMobileNumberIsTalvoMember(mobileNumber)).is_talvo_member === true;
  } catch {
    return { kind: 'abandoned' };
  }
  try {
    const answer = await invitationService.sendInvitation(mobileNumber, splitContactName(contactName));
    void recordUsageEvent(
      answer.to_user_id ? USAGE_EVENTS.members.SENT_INVITATION_TO_EXISTING_MEMBER : USAGE_EVENTS.members.SENT_INVITATION_TO_NON_MEMBER,
      mobileNumber,
    );
    return { kind: 'sent', member, answer };
  } catch (error) {
    const code = errorCode(error);
    if (code === 'duplicate-invitation') return { kind: 'duplicate' };
    if (code === 'already-connected') return { kind: 'already-connected' };
    return { kind: 'failed', message: limitMessage(error) };
  }
}

/** After a sent invitation: the three lists afresh, then the invitation's pending conversation. */
export async function invitationWorkspaceAfterSend(client: QueryClient, invitationId: unknown): Promise<Workspace | undefined> {
  await Promise.all([
    refetchList(client, queryKeys.getInvitations()),
    refetchList(client, queryKeys.getConnections()),
    refetchList(client, queryKeys.getWorkspaces()),
  ]);
  return findInvitationWorkspace(cachedWorkspaces(client), invitationId);
}
