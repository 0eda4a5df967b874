// The user's read marker of a workspace: moved to the newest message, which clears that
// workspace's unread and new-reaction entries.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import { isClientMadeId } from '../vault/fileIds';
import { refetchActivityLists } from './activityLists';
import { workspaceService } from './api/workspaceService';
import { cachedMessages } from './messages/messageCache';
import { dedupeMessages } from './messages/messageRules';
import { sameId } from '../vault/vaultRecords';
import { editWorkspace, findWorkspace } from './workspaceListCache';
import type { ActivityElement } from './workspaceRecords';

/** Pure: the message id the marker should move to, or undefined when it stays. */
export function readMarkerTarget(
  newestMessageId: string | undefined,
  bookmarkId: string | undefined,
  newReactions: ActivityElement[] | undefined,
  workspaceId: string,
): string | undefined {
  if (newestMessageId === undefined || isClientMadeId(newestMessageId)) return undefined;
  const hasNewReactions = (newReactions ?? []).some((e) => sameId(e.workspace_id, workspaceId));
  if (bookmarkId !== undefined && String(bookmarkId) === newestMessageId && !hasNewReactions) return undefined;
  return newestMessageId;
}

export async function updateReadMarker(client: QueryClient, workspaceId: string): Promise<void> {
  const newest = dedupeMessages(cachedMessages(client, workspaceId)?.messages ?? [])[0];
  const target = readMarkerTarget(
    newest === undefined ? undefined : String(newest.message_id),
    findWorkspace(client, workspaceId)?.bookmark?.message_id,
    client.getQueryData<ActivityElement[]>(queryKeys.getNewMessageReactions()),
    workspaceId,
  );
  if (target === undefined) return;
  client.setQueryData<ActivityElement[]>(queryKeys.getUnreadWorkspaceMessages(), (list) =>
    list?.filter((e) => !sameId(e.workspace_id, workspaceId)),
  );
  try {
    await workspaceService.updateWorkspaceBookmark(workspaceId, target);
  } catch {
    return;
  }
  editWorkspace(client, workspaceId, (w) => ({ ...w, bookmark: { message_id: target } }));
  await client.invalidateQueries({ queryKey: queryKeys.getUnreadWorkspaceMessages(), exact: true, refetchType: 'none' });
  await client.invalidateQueries({ queryKey: queryKeys.getNewMessageReactions(), exact: true, refetchType: 'none' });
  await refetchActivityLists(client);
}
