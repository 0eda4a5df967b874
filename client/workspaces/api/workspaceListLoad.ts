// The workspace list load: the list itself, and the messages of every workspace whose newest
// message the cache does not hold yet.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { cachedMessages, fetchWorkspaceMessagesDelta, messagesBeingFetched } from '../messages/messageCache';
import { cachedWorkspaces } from '../workspaceListCache';
import { rememberListLoad } from './messageChanges';
import type { Workspace } from '../workspaceRecords';
import type { WorkspaceService } from './workspaceService';

function deletionPending(client: QueryClient): boolean {
  return client.isMutating({ mutationKey: mutationKeys.deleteWorksapce }) > 0;
}

/** Not awaited: the list shows at once and each conversation catches up on its own. */
export function catchUpMessages(client: QueryClient, list: Workspace[]): void {
  for (const workspace of list) {
    const workspaceId = String(workspace.workspace_id);
    const cached = cachedMessages(client, workspaceId);
    const lastId = workspace.last_message?.message_id;
    if (lastId === undefined || lastId === null) {
      if (!cached) client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { messages: [], workspaceId });
      continue;
    }
    if (cached?.messages.some((m) => String(m.message_id) === String(lastId)) || messagesBeingFetched(client, workspaceId)) continue;
    if (cached?.messages.length) void fetchWorkspaceMessagesDelta(client, workspaceId).catch(() => undefined);
    else void client.fetchQuery({ queryKey: queryKeys.getWorkspaceMessages({ workspaceId }), staleTime: 0 }).catch(() => undefined);
  }
}

/**
 * While a workspace deletion is on its way the cached list answers (a fresh list could still hold
 * the workspace being deleted); the fetch still runs and is stored only once no deletion is pending.
 */
export function workspaceListLoader(client: QueryClient, service: WorkspaceService) {
  return async ({ signal }: { signal?: AbortSignal }): Promise<Workspace[]> => {
    const cached = cachedWorkspaces(client);
    const requestedAt = Date.now();
    const fetching = service.getWorkspaces(signal).then((list) => {
      if (!Array.isArray(list)) throw new Error('The workspace service answered without a list');
      rememberListLoad(client, requestedAt);
      catchUpMessages(client, list);
      return list;
    });
    if (cached && deletionPending(client)) {
      void fetching
        .then((list) => {
          if (!deletionPending(client)) client.setQueryData(queryKeys.getWorkspaces(), list);
        })
        .catch(() => undefined);
      return cached;
    }
    const list = await fetching;
    return deletionPending(client) ? (cachedWorkspaces(client) ?? list) : list;
  };
}
