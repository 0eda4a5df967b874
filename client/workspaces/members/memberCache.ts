// Edits of a group's cached member list ("getWorkspaceAdditionalUsers"), of the pending-request list
// and of the workspace record's member count and avatar person, for the user's own changes and for
// the membership events. The pure parts take and return plain lists; ids compare as text.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { sameId } from '../../vault/vaultRecords';
import { editWorkspace } from '../workspaceListCache';
import type { ActivityElement, Workspace, WorkspaceUser } from '../workspaceRecords';
import type { MemberEntry } from './memberList';

export function withPendingCleared(members: readonly MemberEntry[], userId: string): MemberEntry[] {
  return members.map((m) => (sameId(m.user_id, userId) && m.pending ? { ...m, pending: false } : m));
}

export function withoutMember(members: readonly MemberEntry[], userId: string): MemberEntry[] {
  return members.filter((m) => !sameId(m.user_id, userId));
}

export function withoutRequest(requests: readonly ActivityElement[], workspaceId: string, userId: string): ActivityElement[] {
  return requests.filter((r) => !(sameId(r.workspace_id, workspaceId) && sameId(r.user_id, userId)));
}

const count = (workspace: Workspace): number => {
  const n = Number(workspace.member_count ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/** "new-workspace-users": the count grows; a lone newcomer making two becomes the avatar person. */
export function afterUsersAdded(workspace: Workspace, users: readonly WorkspaceUser[]): Workspace {
  const memberCount = count(workspace) + users.length;
  const [only] = users;
  return { ...workspace, member_count: memberCount, ...(users.length === 1 && memberCount === 2 && only ? { avatar_info: only } : {}) };
}

/**
 * "workspace-user-removed": the count shrinks; back at two, the member who is neither the removed
 * user nor the signed-in user becomes the avatar person (only known when the member list was cached).
 */
export function afterUserRemoved(
  workspace: Workspace,
  userId: string,
  members: readonly MemberEntry[] | undefined,
  ownUserId: string | undefined,
): Workspace {
  const memberCount = count(workspace) - 1;
  const next: Workspace = { ...workspace, member_count: memberCount };
  if (memberCount !== 2 || !members) return next;
  const remaining = members.find((m) => !sameId(m.user_id, userId) && !sameId(m.user_id, ownUserId));
  return remaining ? { ...next, avatar_info: remaining } : next;
}

// ---- on the query cache

const membersKey = (workspaceId: string) => queryKeys.getWorkspaceAdditionalUsers({ workspaceId });

export function cachedMembers(client: QueryClient, workspaceId: string): MemberEntry[] | undefined {
  return client.getQueryData<MemberEntry[]>(membersKey(workspaceId));
}

export function editMembers(client: QueryClient, workspaceId: string, edit: (members: readonly MemberEntry[]) => MemberEntry[]): void {
  client.setQueryData<MemberEntry[]>(membersKey(workspaceId), (members) => members && edit(members));
}

/** Drops the user's request in that workspace from the pending-request list. */
export function dropRequests(client: QueryClient, workspaceId: string, userId: string): void {
  client.setQueryData<ActivityElement[]>(queryKeys.getPendingUserRequests(), (requests) => requests && withoutRequest(requests, workspaceId, userId));
}

/** Only a list some screen or the start-up load has cached: nobody fetches one for every group. */
export function refetchMembers(client: QueryClient, workspaceId: string): Promise<void> {
  return client.refetchQueries({ queryKey: membersKey(workspaceId), exact: true, type: 'all' }).catch(() => undefined);
}

export function invalidateAvatar(client: QueryClient, workspaceId: string): void {
  void client.invalidateQueries({ queryKey: queryKeys.getWorkspaceAvatar({ workspaceId }), exact: true });
}

export function applyUsersAdded(client: QueryClient, workspaceId: string, users: readonly WorkspaceUser[]): void {
  editWorkspace(client, workspaceId, (w) => afterUsersAdded(w, users));
}

export function applyUserRemoved(client: QueryClient, workspaceId: string, userId: string, ownUserId: string | undefined): void {
  const members = cachedMembers(client, workspaceId);
  editWorkspace(client, workspaceId, (w) => afterUserRemoved(w, userId, members, ownUserId));
  editMembers(client, workspaceId, (list) => withoutMember(list, userId));
}
