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

interface Flight {
  again: boolean;
}

// Per query client (one per session): the update on its way for each workspace, and the marker the
// service last accepted from here.
const flights = new WeakMap<QueryClient, Map<string, Flight>>();
const accepted = new WeakMap<QueryClient, Map<string, string>>();

function perClient<T>(table: WeakMap<QueryClient, Map<string, T>>, client: QueryClient): Map<string, T> {
  let map = table.get(client);
  if (!map) {
    map = new Map();
    table.set(client, map);
  }
  return map;
}

function dropWorkspaceElements(client: QueryClient, queryKey: readonly unknown[], workspaceId: string): void {
  client.setQueryData<ActivityElement[]>(queryKey, (list) => list?.filter((e) => !sameId(e.workspace_id, workspaceId)));
}

async function updateOnce(client: QueryClient, workspaceId: string): Promise<void> {
  const newest = dedupeMessages(cachedMessages(client, workspaceId)?.messages ?? [])[0];
  const newestId = newest === undefined ? undefined : String(newest.message_id);
  // A list load begun before the last update was accepted still carries the marker before it.
  const acceptedId = perClient(accepted, client).get(workspaceId);
  const bookmarkId = acceptedId !== undefined && acceptedId === newestId ? acceptedId : findWorkspace(client, workspaceId)?.bookmark?.message_id;
  const target = readMarkerTarget(newestId, bookmarkId, client.getQueryData<ActivityElement[]>(queryKeys.getNewMessageReactions()), workspaceId);
  if (target === undefined) return;
  // The update clears both lists' entries for the workspace on the service. They go at once; a
  // refetch already on its way would bring them back, and its cancellation restores what it began
  // with, so they go once more after it.
  const unreadKey = queryKeys.getUnreadWorkspaceMessages();
  const reactionsKey = queryKeys.getNewMessageReactions();
  const drop = () => {
    dropWorkspaceElements(client, unreadKey, workspaceId);
    dropWorkspaceElements(client, reactionsKey, workspaceId);
  };
  drop();
  await Promise.all([client.cancelQueries({ queryKey: unreadKey, exact: true }), client.cancelQueries({ queryKey: reactionsKey, exact: true })]);
  drop();
  try {
    await workspaceService.updateWorkspaceBookmark(workspaceId, target);
  } catch {
    return;
  }
  perClient(accepted, client).set(workspaceId, target);
  editWorkspace(client, workspaceId, (w) => ({ ...w, bookmark: { message_id: target } }));
  await client.invalidateQueries({ queryKey: unreadKey, exact: true, refetchType: 'none' });
  await client.invalidateQueries({ queryKey: reactionsKey, exact: true, refetchType: 'none' });
  await refetchActivityLists(client);
}

/**
 * Moves the marker when it should move. One update per workspace at a time: triggers while one is
 * on its way are looked at again once it has settled, when the marker and the lists are up to date.
 */
export async function updateReadMarker(client: QueryClient, workspaceId: string): Promise<void> {
  const running = perClient(flights, client);
  const current = running.get(workspaceId);
  if (current) {
    current.again = true;
    return;
  }
  const flight: Flight = { again: false };
  running.set(workspaceId, flight);
  try {
    do {
      flight.again = false;
      await updateOnce(client, workspaceId);
    } while (flight.again);
  } finally {
    running.delete(workspaceId);
  }
}
