// The conversations' real-time events. Each names a workspace by id; one that is not in the cached
// list changes nothing. Their desktop alerts come from the notifications' alert table.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { appendMessage, deleteMessage, updateMessage } from '../messages/messageCache';
import { applyReaction } from '../reactions/reactions';
import type { ReactionChange } from '../reactions/reactionRules';
import { refetchActivityLists, refreshActivityList } from '../activityLists';
import { memberHubHandlers } from '../members/memberHubEvents';
import { stopTyping } from '../typing/typing';
import {
  archiveWorkspace,
  closeWorkspace,
  findWorkspace,
  insertWorkspace,
  removeWorkspaceLocally,
  setLastReactionDate,
  setWorkspaceHasAvatar,
  setWorkspaceHidden,
  setWorkspaceName,
} from '../workspaceListCache';
import { idText, type Message, type MessageEdit, type ReactionRecord, type Workspace } from '../workspaceRecords';
import { sameId } from '../../vault/vaultRecords';
import type { HubEventHandler } from './hubConnection';

type Payload = Record<string, unknown>;

function record(payload: unknown): Payload | undefined {
  return payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Payload) : undefined;
}

/** The workspace a payload names (hidden ones included), or undefined. */
function knownWorkspace(client: QueryClient, payload: unknown): Workspace | undefined {
  const id = idText(record(payload)?.workspace_id);
  return id === undefined ? undefined : findWorkspace(client, id);
}

/** The avatar events carry the bare id; an object with `workspace_id` is accepted as well. */
function avatarWorkspaceId(payload: unknown): string | undefined {
  return idText(payload) ?? idText(record(payload)?.workspace_id);
}

function refetchUnread(client: QueryClient): void {
  refreshActivityList(client, queryKeys.getUnreadWorkspaceMessages()).catch(() => undefined);
}

function onNewMessage(client: QueryClient, payload: unknown): void {
  const workspace = knownWorkspace(client, payload);
  const message = record(payload) as Message | undefined;
  if (!workspace || !message || message.message_id === undefined) return;
  const workspaceId = String(workspace.workspace_id);
  const senderId = message.sent_by?.user_id;
  if (senderId !== undefined) stopTyping(workspaceId, String(senderId));
  appendMessage(client, { ...message, workspace_id: workspaceId });
  const store = useAppStore.getState();
  if (sameId(store.selectedWorkspaceId, workspaceId) && store.atWorkspaceBottom) store.setForceMessageScroll(true);
  refetchUnread(client);
  setWorkspaceHidden(client, workspaceId, false);
  if (message.attachments?.length) void client.refetchQueries({ queryKey: queryKeys.getWorkspaceFiles({ workspaceId }), exact: true });
}

function onReaction(client: QueryClient, change: ReactionChange, payload: unknown): void {
  const workspace = knownWorkspace(client, payload);
  const reaction = record(payload) as ReactionRecord | undefined;
  if (!workspace || !reaction || reaction.message_id === undefined) return;
  const workspaceId = String(workspace.workspace_id);
  applyReaction(client, change, { ...reaction, workspace_id: workspaceId });
  setLastReactionDate(client, workspaceId, reaction.date);
  const own = ownUserId(client);
  const reactorId = reaction.user?.user_id;
  if (reaction.message_owner_id === undefined || String(reaction.message_owner_id) !== own || reactorId === undefined || String(reactorId) === own) return;
  refreshActivityList(client, queryKeys.getNewMessageReactions()).catch(() => undefined);
}

function onFilesProcessed(client: QueryClient, payload: unknown): void {
  const workspace = knownWorkspace(client, payload);
  if (!workspace || workspace.hidden) return;
  refetchUnread(client);
}

function onWorkspaceRemoved(client: QueryClient, payload: unknown): void {
  const workspace = knownWorkspace(client, payload);
  if (!workspace) return;
  const event = record(payload) ?? {};
  const owner = workspace.primary_user?.user_id;
  if (event.mode === 'Archive' && (owner === undefined || String(owner) !== ownUserId(client))) {
    archiveWorkspace(client, workspace.workspace_id, record(event.status) ?? {});
  } else {
    removeWorkspaceLocally(client, workspace.workspace_id);
  }
}

function onNewWorkspace(client: QueryClient, payload: unknown, added: boolean): void {
  const workspace = record(payload) as Workspace | undefined;
  if (!workspace || workspace.workspace_id === undefined || workspace.workspace_id === null) return;
  if (added) {
    insertWorkspace(client, workspace);
  } else {
    insertWorkspace(client, { ...workspace, member_count: 1 }, { emptyMessages: true });
  }
}

export function workspaceHubHandlers(client: QueryClient): Record<string, HubEventHandler> {
  const whenKnown = (apply: (workspace: Workspace, payload: Payload) => void): HubEventHandler => (payload) => {
    const workspace = knownWorkspace(client, payload);
    if (workspace) apply(workspace, record(payload) ?? {});
  };
  return {
    'new-workspace-message': (payload) => onNewMessage(client, payload),
    'workspace-message-updated': whenKnown((w, payload) => {
      if (payload.message_id !== undefined) updateMessage(client, { ...(payload as unknown as MessageEdit), workspace_id: String(w.workspace_id) });
    }),
    'workspace-message-removed': whenKnown((w, payload) => {
      const messageId = idText(payload.message_id);
      if (messageId !== undefined) deleteMessage(client, { message_id: messageId, workspace_id: String(w.workspace_id) });
    }),
    'new-workspace-message-reaction': (payload) => onReaction(client, 'added', payload),
    'workspace-message-reaction-changed': (payload) => onReaction(client, 'updated', payload),
    'workspace-message-reaction-removed': (payload) => onReaction(client, 'removed', payload),
    'workspace-bookmark-updated': () => {
      void Promise.all([
        client.invalidateQueries({ queryKey: queryKeys.getUnreadWorkspaceMessages(), exact: true, refetchType: 'none' }),
        client.invalidateQueries({ queryKey: queryKeys.getNewMessageReactions(), exact: true, refetchType: 'none' }),
      ]).then(() => refetchActivityLists(client));
    },
    'workspace-files-processed': (payload) => onFilesProcessed(client, payload),
    'new-workspace': (payload) => onNewWorkspace(client, payload, false),
    'added-to-workspace': (payload) => onNewWorkspace(client, payload, true),
    'workspace-name-updated': whenKnown((w, payload) => {
      if (typeof payload.name === 'string') setWorkspaceName(client, w.workspace_id, payload.name);
    }),
    'workspace-hidden': whenKnown((w, payload) => {
      setWorkspaceHidden(client, w.workspace_id, payload.hidden === true);
      closeWorkspace(w.workspace_id);
    }),
    'workspace-avatar-updated': (payload) => {
      const workspace = findWorkspace(client, avatarWorkspaceId(payload));
      if (!workspace) return;
      setWorkspaceHasAvatar(client, workspace.workspace_id, true);
      void client.invalidateQueries({ queryKey: queryKeys.getWorkspaceAvatar({ workspaceId: String(workspace.workspace_id) }), exact: true });
    },
    'workspace-avatar-removed': (payload) => {
      const workspace = findWorkspace(client, avatarWorkspaceId(payload));
      if (workspace) setWorkspaceHasAvatar(client, workspace.workspace_id, false);
    },
    'workspace-removed': (payload) => onWorkspaceRemoved(client, payload),
    'removed-from-workspace': whenKnown((w) => removeWorkspaceLocally(client, w.workspace_id)),
    'left-workspace': whenKnown((w) => removeWorkspaceLocally(client, w.workspace_id)),
    ...memberHubHandlers(client),
  };
}
