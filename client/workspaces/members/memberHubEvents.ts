// The membership events of a group the user is in. An event naming a workspace that is not cached
// changes nothing. The pending-request list they make stale is refetched by the count's own triggers,
// and their alerts come from the alert table.
import type { QueryClient } from '@tanstack/react-query';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { findWorkspace } from '../workspaceListCache';
import { idText, type WorkspaceUser } from '../workspaceRecords';
import type { HubEventHandler } from '../realtime/hubConnection';
import { applyUserRemoved, applyUsersAdded, editMembers, invalidateAvatar, refetchMembers, withoutMember } from './memberCache';

type Payload = Record<string, unknown>;

function record(payload: unknown): Payload | undefined {
  return payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Payload) : undefined;
}

function users(value: unknown): WorkspaceUser[] {
  return Array.isArray(value) ? value.filter((u): u is WorkspaceUser => !!record(u)) : [];
}

export function memberHubHandlers(client: QueryClient): Record<string, HubEventHandler> {
  /** The event's workspace id, when that workspace is cached. */
  const known = (fields: Payload): string | undefined => {
    const id = idText(fields.workspace_id);
    return id !== undefined && findWorkspace(client, id) ? id : undefined;
  };
  const on = (apply: (workspaceId: string, fields: Payload) => void): HubEventHandler => (payload) => {
    const fields = record(payload);
    const workspaceId = fields && known(fields);
    if (fields && workspaceId !== undefined) apply(workspaceId, fields);
  };
  return {
    'new-workspace-users': on((workspaceId, fields) => {
      applyUsersAdded(client, workspaceId, users(fields.users));
      invalidateAvatar(client, workspaceId);
      void refetchMembers(client, workspaceId);
    }),
    'workspace-user-removed': on((workspaceId, fields) => {
      const userId = idText(fields.user_id);
      if (userId === undefined) return;
      applyUserRemoved(client, workspaceId, userId, ownUserId(client));
      invalidateAvatar(client, workspaceId);
    }),
    'workspace-user-left': on((workspaceId, fields) => {
      const userId = idText(fields.user_id);
      if (userId !== undefined) editMembers(client, workspaceId, (list) => withoutMember(list, userId));
    }),
    'new-workspace-user-requests': on((workspaceId) => {
      invalidateAvatar(client, workspaceId);
      void refetchMembers(client, workspaceId);
    }),
  };
}
