// Opening a direct conversation from outside the conversation list (a profile, an accepted
// invitation, "Request Support"), and finding the one that belongs to a connection or invitation.
import type { QueryClient } from '@tanstack/react-query';
import { useAppStore } from '../core/state/store/appStore';
import { isSupportAccount } from '../identity/api/myUserProfileQuery';
import { sameId } from '../vault/vaultRecords';
import { openWorkspace } from '../workspaces/listSelection';
import { DIRECT_TAB } from '../workspaces/workspaceList';
import { setHidden } from '../workspaces/workspaceMutations';
import type { Workspace } from '../workspaces/workspaceRecords';
import { sameInvitation } from './peopleRecords';

export interface OpenDirectOptions {
  navigate: (path: '/workspaces') => void;
  wide: boolean;
  /** How long after the page change the conversation is selected (0: at once). */
  selectAfterMs: number;
}

/** Un-hides it, shows the direct tab of "/workspaces" and selects it there. */
export function openDirectWorkspace(client: QueryClient, workspace: Workspace, { navigate, wide, selectAfterMs }: OpenDirectOptions): void {
  const workspaceId = String(workspace.workspace_id);
  if (workspace.hidden) void setHidden(client, workspaceId, false);
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceMemberId(null);
  store.setWorkspaceTabIndex(DIRECT_TAB);
  navigate('/workspaces');
  if (selectAfterMs <= 0) openWorkspace(workspaceId, wide);
  else setTimeout(() => openWorkspace(workspaceId, wide), selectAfterMs);
}

/** The connection's direct conversation, hidden ones included. */
export function findConnectionWorkspace(workspaces: readonly Workspace[] | undefined, connectionId: unknown): Workspace | undefined {
  const id = connectionId as string | number | undefined;
  return workspaces?.find((w) => w.is_direct && sameId(w.connection_id, id));
}

/** The pending conversation an invitation made. */
export function findInvitationWorkspace(workspaces: readonly Workspace[] | undefined, invitationId: unknown): Workspace | undefined {
  return workspaces?.find((w) => w.is_direct && sameInvitation(w.invitation_id, invitationId));
}

/** The direct conversation with the support account: its owner has role 3 and it belongs to a connection. */
export function findSupportWorkspace(workspaces: readonly Workspace[] | undefined): Workspace | undefined {
  return workspaces?.find(
    (w) => w.is_direct && isSupportAccount(w.primary_user) && w.connection_id !== undefined && w.connection_id !== null && w.connection_id !== '',
  );
}
