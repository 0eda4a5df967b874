// The user's changes to a workspace itself: create a group, rename, hide, avatar, delete.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys, queryKeys } from '../core/state/queryKeys';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { sameId } from '../vault/vaultRecords';
import { workspaceService } from './api/workspaceService';
import {
  closeWorkspace,
  findWorkspace,
  insertWorkspace,
  removeWorkspaceLocally,
  setWorkspaceHasAvatar,
  setWorkspaceHidden,
  setWorkspaceName,
} from './workspaceListCache';
import type { Workspace } from './workspaceRecords';

const RENAME_RETRIES = 3;

/** The new group is listed at once with only its owner; rejects with the service's failure. */
export async function createGroup(client: QueryClient, name: string): Promise<Workspace> {
  const created = await workspaceService.createWorkspace({ name: name.trim() });
  const workspace: Workspace = { ...created, workspace_id: String(created.workspace_id), is_direct: false, member_count: 1 };
  insertWorkspace(client, workspace, { emptyMessages: true });
  return workspace;
}

/** Shown at once; the previous name comes back when the service still refuses after the retries. */
export async function renameWorkspace(client: QueryClient, workspaceId: string, name: string): Promise<void> {
  const previous = findWorkspace(client, workspaceId)?.name;
  void client.cancelQueries({ queryKey: queryKeys.getWorkspaces(), exact: true });
  setWorkspaceName(client, workspaceId, name);
  try {
    await client
      .getMutationCache()
      .build(client, { mutationFn: () => workspaceService.renameWorkspace(workspaceId, name), retry: RENAME_RETRIES })
      .execute(undefined);
  } catch (error) {
    if (previous !== undefined && findWorkspace(client, workspaceId)?.name === name) setWorkspaceName(client, workspaceId, previous);
    throw error;
  }
}

/** The change stays even when the service refuses it. Hiding closes the conversation and forgets its files. */
export async function setHidden(client: QueryClient, workspaceId: string, hidden: boolean): Promise<void> {
  setWorkspaceHidden(client, workspaceId, hidden);
  if (hidden) {
    client.removeQueries({ queryKey: queryKeys.getWorkspaceFiles({ workspaceId }), exact: true });
    closeWorkspace(workspaceId);
  }
  await workspaceService.hideWorkspace(workspaceId, hidden).catch(() => undefined);
}

export async function uploadWorkspaceAvatar(client: QueryClient, workspaceId: string, picture: Blob, contentType: string): Promise<void> {
  await workspaceService.uploadWorkspaceAvatar(workspaceId, picture, contentType);
  setWorkspaceHasAvatar(client, workspaceId, true);
  await client.invalidateQueries({ queryKey: queryKeys.getWorkspaceAvatar({ workspaceId }), exact: true });
}

export async function removeWorkspaceAvatar(client: QueryClient, workspaceId: string): Promise<void> {
  setWorkspaceHasAvatar(client, workspaceId, false);
  await workspaceService.removeWorkspaceAvatar(workspaceId);
}

/**
 * The group goes from the list at once. While the deletion runs, list loads leave the list alone; a
 * refusal puts the record back at the end of the list. The pending requests and the count follow a
 * success through the count's own watch of this mutation.
 */
export async function deleteWorkspace(client: QueryClient, workspaceId: string): Promise<void> {
  const kept = findWorkspace(client, workspaceId);
  await client
    .getMutationCache()
    .build(client, {
      mutationKey: mutationKeys.deleteWorksapce,
      onMutate: () => {
        removeWorkspaceLocally(client, workspaceId);
        void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_DELETED, `workspace_id: ${workspaceId}`);
      },
      onError: () => {
        if (!kept) return;
        client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), (list) =>
          list?.some((w) => sameId(w.workspace_id, workspaceId)) ? list : [...(list ?? []), kept],
        );
      },
    })
    .execute({ workspaceId });
}
