import type { QueryClient } from '@tanstack/react-query';
import { hasDefaultQuery } from './defaultOperations';
import { queryKeys, type QueryKeyName } from './queryKeys';

interface WorkspaceWithMessages {
  workspace_id: string | number;
  hidden?: boolean;
  additional_users?: unknown;
  messages?: unknown;
  [field: string]: unknown;
}

export interface SplitWorkspaces {
  workspaces: Record<string, unknown>[];
  additionalUsers: Map<string, unknown>;
  messages: Map<string, unknown>;
}

function isWorkspace(value: unknown): value is WorkspaceWithMessages {
  return !!value && typeof value === 'object' && 'workspace_id' in value;
}

/** Keeps the visible workspaces and takes their members and messages out into entries of their own. */
export function splitWorkspacesWithMessages(list: unknown): SplitWorkspaces {
  const result: SplitWorkspaces = { workspaces: [], additionalUsers: new Map(), messages: new Map() };
  if (!Array.isArray(list)) return result;
  for (const item of list) {
    if (!isWorkspace(item) || item.hidden) continue;
    const { additional_users, messages, ...record } = item;
    const id = String(item.workspace_id);
    result.additionalUsers.set(id, additional_users);
    result.messages.set(id, messages);
    result.workspaces.push(record);
  }
  return result;
}

/** Each kept workspace's files, an empty list for those without any. */
export function groupFilesByWorkspace(files: unknown, workspaceIds: string[]): Map<string, unknown[]> {
  const groups = new Map<string, unknown[]>(workspaceIds.map((id) => [id, []]));
  if (!Array.isArray(files)) return groups;
  for (const file of files as unknown[]) {
    if (!file || typeof file !== 'object' || !('workspace_id' in file)) continue;
    groups.get(String(file.workspace_id))?.push(file);
  }
  return groups;
}

async function prefetchRegistered(client: QueryClient, name: QueryKeyName): Promise<void> {
  // Keys whose subsystem has not registered an operation yet are skipped.
  if (hasDefaultQuery(client, name)) await client.prefetchQuery({ queryKey: [name] });
}

/** The main-data prefetch started at sign-in. A failed step leaves its keys empty. */
export async function prefetchMainData(client: QueryClient): Promise<void> {
  for (const name of ['getVaultFiles', 'getPasswords', 'getNotes', 'getConnections', 'getInvitations'] as const) {
    void prefetchRegistered(client, name);
  }

  const listChanges = () => client.getQueryState(queryKeys.getWorkspaces())?.dataUpdateCount ?? 0;
  const listChangesBefore = listChanges();
  await prefetchRegistered(client, 'getWorkspacesWithAllMessages');
  const withMessages = client.getQueryData(queryKeys.getWorkspacesWithAllMessages());
  const kept: string[] = [];
  if (withMessages !== undefined) {
    const split = splitWorkspacesWithMessages(withMessages);
    for (const [workspaceId, users] of split.additionalUsers) {
      client.setQueryData(queryKeys.getWorkspaceAdditionalUsers({ workspaceId }), users);
      client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { messages: split.messages.get(workspaceId), workspaceId });
      kept.push(workspaceId);
    }
    // A list written meanwhile (a live event, or a load of its own) is newer than this answer may be:
    // it stays, and is loaded once more rather than undone.
    if (listChanges() === listChangesBefore) client.setQueryData(queryKeys.getWorkspaces(), split.workspaces);
    else void client.refetchQueries({ queryKey: queryKeys.getWorkspaces(), exact: true });
    client.removeQueries({ queryKey: queryKeys.getWorkspacesWithAllMessages(), exact: true });
  }

  await prefetchRegistered(client, 'getAllWorkspaceFiles');
  const allFiles = client.getQueryData(queryKeys.getAllWorkspaceFiles());
  if (allFiles !== undefined) {
    for (const [workspaceId, files] of groupFilesByWorkspace(allFiles, kept)) {
      client.setQueryData(queryKeys.getWorkspaceFiles({ workspaceId }), files);
    }
    client.removeQueries({ queryKey: queryKeys.getAllWorkspaceFiles(), exact: true });
  }
}
