// Local edits of the cached workspace list ("getWorkspaces") and of the per-workspace caches that
// go with it. Ids are compared as strings: events and routes carry them as text.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { sameId, type RecordId } from '../vault/vaultRecords';
import type { LastMessageSummary, Workspace, WorkspaceStatus } from './workspaceRecords';

/** Workspace ids from the list, events and routes compare as text. */
export const sameWorkspace: (a: RecordId, b: RecordId) => boolean = sameId;

export function cachedWorkspaces(client: QueryClient): Workspace[] | undefined {
  return client.getQueryData<Workspace[]>(queryKeys.getWorkspaces());
}

/** The cached workspace with that id, hidden ones included. */
export function findWorkspace(client: QueryClient, workspaceId: RecordId): Workspace | undefined {
  return cachedWorkspaces(client)?.find((w) => sameId(w.workspace_id, workspaceId));
}

/**
 * Every local change of the list goes through here. A list load already on its way may have been
 * answered before the change happened at the services (an event can overtake it), so it is started
 * again after the change: its older answer must not undo it.
 */
function changeList(client: QueryClient, change: (list: Workspace[] | undefined) => Workspace[] | undefined): void {
  const listKey = queryKeys.getWorkspaces();
  const loading = client.isFetching({ queryKey: listKey, exact: true }) > 0;
  client.setQueryData<Workspace[]>(listKey, change);
  if (!loading) return;
  const restart = () => client.refetchQueries({ queryKey: listKey, exact: true });
  // A first load, with nothing listed yet, is kept rather than lost by cancelling; another follows it.
  void (client.getQueryData(listKey) === undefined ? restart().then(restart) : restart());
}

/** Edits one workspace of the list; an unknown id or a missing list changes nothing. */
export function editWorkspace(client: QueryClient, workspaceId: RecordId, edit: (workspace: Workspace) => Workspace): void {
  changeList(client, (list) => {
    if (!list?.some((w) => sameId(w.workspace_id, workspaceId))) return list;
    return list.map((w) => (sameId(w.workspace_id, workspaceId) ? edit(w) : w));
  });
}

/** Closes the workspace when it is the open one. */
export function closeWorkspace(workspaceId: RecordId): void {
  const store = useAppStore.getState();
  if (sameId(store.selectedWorkspaceId, workspaceId)) store.setSelectedWorkspaceId(null);
}

/** At the front of the list (replacing an entry with the same id); `emptyMessages` starts its messages cache. */
export function insertWorkspace(client: QueryClient, workspace: Workspace, { emptyMessages = false } = {}): void {
  const record = { ...workspace, workspace_id: String(workspace.workspace_id) };
  changeList(client, (list) => [
    record,
    ...(list ?? []).filter((w) => !sameId(w.workspace_id, record.workspace_id)),
  ]);
  if (emptyMessages) {
    const workspaceId = record.workspace_id;
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId }), { messages: [], workspaceId });
  }
}

/** Closes it, drops it (a list load on its way would bring it back) and its per-workspace caches. */
export function removeWorkspaceLocally(client: QueryClient, workspaceId: RecordId): void {
  const id = String(workspaceId);
  closeWorkspace(id);
  changeList(client, (list) => list?.filter((w) => !sameId(w.workspace_id, id)));
  for (const queryKey of [
    queryKeys.getWorkspaceMessages({ workspaceId: id }),
    queryKeys.getWorkspaceFiles({ workspaceId: id }),
    queryKeys.getWorkspaceAdditionalUsers({ workspaceId: id }),
  ]) {
    client.removeQueries({ queryKey, exact: true });
  }
}

export function setWorkspaceName(client: QueryClient, workspaceId: RecordId, name: string): void {
  editWorkspace(client, workspaceId, (w) => (w.name === name ? w : { ...w, name }));
}

export function setWorkspaceHidden(client: QueryClient, workspaceId: RecordId, hidden: boolean): void {
  editWorkspace(client, workspaceId, (w) => (w.hidden === hidden ? w : { ...w, hidden }));
}

export function setWorkspaceHasAvatar(client: QueryClient, workspaceId: RecordId, hasAvatar: boolean): void {
  editWorkspace(client, workspaceId, (w) => ({ ...w, has_avatar: hasAvatar }));
}

/** Archived groups stay listed with the service's status ("Removed"); they read as read-only. */
export function archiveWorkspace(client: QueryClient, workspaceId: RecordId, status: WorkspaceStatus): void {
  editWorkspace(client, workspaceId, (w) => ({ ...w, status }));
}

export function setLastMessage(client: QueryClient, workspaceId: RecordId, lastMessage: LastMessageSummary | null): void {
  editWorkspace(client, workspaceId, (w) => ({ ...w, last_message: lastMessage }));
}

export function setLastReactionDate(client: QueryClient, workspaceId: RecordId, date: string | undefined): void {
  if (date === undefined) return;
  editWorkspace(client, workspaceId, (w) => ({ ...w, last_reaction_date: date }));
}
