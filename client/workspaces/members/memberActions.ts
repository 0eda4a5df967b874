// What the user does to a group's membership: the service calls, their usage events and the cache
// changes each success makes. A failure leaves the cached lists as they were and rejects.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { sameId } from '../../vault/vaultRecords';
import { workspaceService } from '../api/workspaceService';
import { closeWorkspace } from '../workspaceListCache';
import type { Workspace } from '../workspaceRecords';
import { dropRequests, editMembers, refetchMembers, withoutMember, withPendingCleared } from './memberCache';

const EVENTS = USAGE_EVENTS.workspaces;

/** The owner's connections join at once; anyone else's become requests for the owner. */
export async function addMembers(client: QueryClient, workspaceId: string, userIds: readonly string[], asOwner: boolean): Promise<void> {
  void recordUsageEvent(asOwner ? EVENTS.ADDED_MEMBER_TO_WORKSPACE : EVENTS.REQUEST_WORKSPACE_MEMBER, `workspace_id: ${workspaceId}, user_ids: ${userIds.join(',')}`);
  try {
    await workspaceService.addConnectionsToWorkspace(workspaceId, [...userIds]);
  } finally {
    void refetchMembers(client, workspaceId);
  }
}

export async function acceptMemberRequest(client: QueryClient, workspaceId: string, userId: string): Promise<void> {
  void recordUsageEvent(EVENTS.ADDED_MEMBER_TO_WORKSPACE_FROM_REQUEST, `workspace_id: ${workspaceId}, user_ids: ${userId}`);
  await workspaceService.acceptWorkspaceUserRequest(workspaceId, userId);
  editMembers(client, workspaceId, (members) => withPendingCleared(members, userId));
  dropRequests(client, workspaceId, userId);
}

export async function declineMemberRequest(client: QueryClient, workspaceId: string, userId: string): Promise<void> {
  void recordUsageEvent(EVENTS.DECLINED_WORKSPACE_MEMBER_REQUEST, `workspace_id: ${workspaceId}, user_ids: ${userId}`);
  await workspaceService.declineWorkspaceUserRequest(workspaceId, userId);
  editMembers(client, workspaceId, (members) => withoutMember(members, userId));
  dropRequests(client, workspaceId, userId);
}

/** The member goes from the list and the profile closes. */
export async function removeMember(client: QueryClient, workspaceId: string, userId: string): Promise<void> {
  void recordUsageEvent(EVENTS.REMOVED_MEMBER_FROM_WORKSPACE, `workspace_id: ${workspaceId}, user_id: ${userId}`);
  await workspaceService.removeUserFromWorkspace(workspaceId, userId);
  editMembers(client, workspaceId, (members) => withoutMember(members, userId));
  dropRequests(client, workspaceId, userId);
  useAppStore.getState().setSelectedWorkspaceMemberId(null);
}

/**
 * The group leaves the list at once; a refusal leaves it out until the next list load brings it back.
 * Either way the details close and the groups tab forgets it.
 */
export async function leaveGroup(client: QueryClient, workspace: Workspace, ownUserId: string | undefined): Promise<void> {
  const workspaceId = String(workspace.workspace_id);
  void client.cancelQueries({ queryKey: queryKeys.getWorkspaces(), exact: true });
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), (list) => list?.filter((w) => !sameId(w.workspace_id, workspaceId)));
  try {
    await workspaceService.removeUserFromWorkspace(workspaceId, 'me');
    if (ownUserId !== undefined) {
      editMembers(client, workspaceId, (members) => withoutMember(members, ownUserId));
      dropRequests(client, workspaceId, ownUserId);
    }
    closeWorkspace(workspaceId);
  } finally {
    const store = useAppStore.getState();
    store.setWorkspaceDetailsView(false);
    store.setSelectedWorkspaceMemberId(null);
    if (sameId(store.projectWorkspaceId, workspaceId)) store.setProjectWorkspaceId(null);
  }
}
