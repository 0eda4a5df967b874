// Local edits of the cached connections and invitations, and of the conversations that go with them.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { sameId } from '../vault/vaultRecords';
import { cachedWorkspaces, removeWorkspaceLocally } from '../workspaces/workspaceListCache';
import { findConnectionWorkspace, findInvitationWorkspace } from './directWorkspace';
import { sameInvitation, type Connection, type Invitation, type InvitationList } from './peopleRecords';

export function cachedInvitations(client: QueryClient): InvitationList | undefined {
  return client.getQueryData<InvitationList>(queryKeys.getInvitations());
}

function editInvitations(client: QueryClient, edit: (list: InvitationList) => InvitationList): void {
  client.setQueryData<InvitationList>(queryKeys.getInvitations(), (list) => (list ? edit(list) : list));
}

/** Drops the invitation from both lists; false when the lists are not cached. */
export function dropInvitation(client: QueryClient, invitationId: unknown): boolean {
  if (!cachedInvitations(client)) return false;
  const keep = (i: Invitation) => !sameInvitation(i.invitation_id, invitationId);
  editInvitations(client, (list) => ({ sent: list.sent.filter(keep), received: list.received.filter(keep) }));
  return true;
}

/** At the front of `sent`, replacing a record with the same id. */
export function prependSent(client: QueryClient, invitation: Invitation): void {
  editInvitations(client, (list) => ({
    ...list,
    sent: [invitation, ...list.sent.filter((i) => !sameInvitation(i.invitation_id, invitation.invitation_id))],
  }));
}

export function replaceInvitation(client: QueryClient, invitation: Invitation): void {
  const replace = (records: Invitation[]) => records.map((i) => (sameInvitation(i.invitation_id, invitation.invitation_id) ? { ...i, ...invitation } : i));
  editInvitations(client, (list) => ({ sent: replace(list.sent), received: replace(list.received) }));
}

export function dropConnection(client: QueryClient, connectionId: unknown): void {
  const id = connectionId as string | number;
  client.setQueryData<Connection[]>(queryKeys.getConnections(), (list) => list?.filter((c) => !sameId(c.connection_id, id)));
}

/** `selectedConnectionId` holds a connection id. */
export function clearSelectedConnection(connectionId: unknown): void {
  const store = useAppStore.getState();
  if (sameId(store.selectedConnectionId, connectionId as string | number)) store.setSelectedConnectionId(null);
}

export function clearSelectedInvitation(invitationId: unknown): void {
  const store = useAppStore.getState();
  if (sameInvitation(store.selectedInvitationId, invitationId)) store.setSelectedInvitationId(null);
}

/** The pending conversation of an invitation leaves the local lists. */
export function removeInvitationWorkspace(client: QueryClient, invitationId: unknown): void {
  const workspace = findInvitationWorkspace(cachedWorkspaces(client), invitationId);
  if (workspace) removeWorkspaceLocally(client, workspace.workspace_id);
}

/** The connection's direct conversation leaves the local lists (closed first when it is open). */
export function removeConnectionWorkspace(client: QueryClient, connectionId: unknown): void {
  const workspace = findConnectionWorkspace(cachedWorkspaces(client), connectionId);
  if (workspace) removeWorkspaceLocally(client, workspace.workspace_id);
}
