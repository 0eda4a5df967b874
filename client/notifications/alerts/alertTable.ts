// The desktop alerts raised from hub events, as data: for each event the condition, the title, the
// body and what a click on it opens. An alert's id names its conversation (or invitation), so that a
// newer alert about the same one replaces the older instead of piling up.
import { fullName } from '../../identity/profile/profileDetails';
import { REACTION_EMOJI, idText, type Message, type ReactionType, type Workspace } from '../../workspaces/workspaceRecords';
import { hasProcessingAttachments } from '../../workspaces/messages/messageRules';

export type WorkspaceTab = 'direct' | 'groups';

/** What a click opens: a conversation (switching the list's tab when given), or the People page's tab. */
export type AlertClick = { kind: 'workspace'; workspaceId: string; tab?: WorkspaceTab } | { kind: 'people'; tab: number };

export interface AlertSpec {
  id: string;
  title: string;
  body?: string;
  click: AlertClick;
}

export interface AlertContext {
  ownUserId: string | undefined;
  /** The window is in use (the activity flag). */
  windowActive: boolean;
  /** A cached workspace by id (compared as text); hidden ones only when asked. */
  workspace(id: unknown, options?: { includeHidden?: boolean }): Workspace | undefined;
}

type Payload = Record<string, unknown>;
type Rule = (payload: Payload, context: AlertContext) => AlertSpec | undefined;

/** The People page's tabs. */
export const PEOPLE_FIRST_TAB = 0;
export const PEOPLE_RECEIVED_TAB = 1;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const record = (value: unknown): Payload | undefined =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Payload) : undefined;

/** A direct conversation that still waits for its connection request to be accepted. */
export function isPendingConnection(workspace: Workspace): boolean {
  return !!workspace.is_direct && workspace.invitation_id !== undefined && workspace.invitation_id !== null;
}

const tabOf = (workspace: Workspace): WorkspaceTab => (workspace.is_direct ? 'direct' : 'groups');

function workspaceAlert(workspace: Workspace, title: string, body: string, tab?: WorkspaceTab): AlertSpec {
  const workspaceId = String(workspace.workspace_id);
  return { id: `workspace:${workspaceId}`, title, body, click: { kind: 'workspace', workspaceId, ...(tab ? { tab } : {}) } };
}

/** A reaction of someone else to one of the user's own messages (the user's own echo is not). */
export function isReactionToOwnMessage(payload: Payload, ownUserId: string | undefined): boolean {
  const reactor = idText(record(payload.user)?.user_id);
  const owner = idText(payload.message_owner_id);
  return ownUserId !== undefined && owner === ownUserId && reactor !== undefined && reactor !== ownUserId;
}

const RULES: Record<string, Rule> = {
  'new-workspace-message': (payload, context) => {
    const message = payload as unknown as Message;
    const workspace = context.workspace(payload.workspace_id, { includeHidden: true });
    const sender = idText(message.sent_by?.user_id);
    if (!workspace || context.windowActive || sender === undefined || sender === context.ownUserId) return undefined;
    if (hasProcessingAttachments(message) || isPendingConnection(workspace)) return undefined;
    const name = fullName(message.sent_by);
    return workspaceAlert(workspace, workspace.name ? `${name} in ${workspace.name}` : name, text(message.content), tabOf(workspace));
  },
  // The attachments of an earlier message became available: shown even while the window is in use.
  'workspace-files-processed': (payload, context) => {
    const workspace = context.workspace(payload.workspace_id);
    if (!workspace || isPendingConnection(workspace)) return undefined;
    const name = fullName(record(payload.sent_by));
    const title = !workspace.is_direct && workspace.name ? `${name} in ${workspace.name}` : name;
    return workspaceAlert(workspace, title, text(payload.notification_body), tabOf(workspace));
  },
  'new-workspace-user-requests': (payload, context) => {
    const workspace = context.workspace(payload.workspace_id);
    if (!workspace || context.windowActive) return undefined;
    const first = Array.isArray(payload.new_users) ? record(payload.new_users[0]) : undefined;
    const title = workspace.name ? `New Group Member Request in ${workspace.name}` : 'New Group Member Request';
    return workspaceAlert(workspace, title, fullName(first), 'groups');
  },
  'added-to-workspace': (payload, context) => {
    const workspaceId = idText(payload.workspace_id);
    if (workspaceId === undefined || context.windowActive) return undefined;
    return workspaceAlert({ ...(payload as unknown as Workspace), workspace_id: workspaceId }, "You've been added to a workspace!", text(payload.name));
  },
  'workspace-removed': (payload, context) => {
    const workspace = context.workspace(payload.workspace_id);
    if (!workspace || payload.mode !== 'Archive' || context.windowActive) return undefined;
    const owner = idText(workspace.primary_user?.user_id);
    if (owner !== undefined && owner === context.ownUserId) return undefined;
    return workspaceAlert(workspace, 'Conversation Archived', `${text(payload.name)} has been archived`);
  },
  'new-workspace-message-reaction': (payload, context) => {
    const workspace = context.workspace(payload.workspace_id);
    if (!workspace || context.windowActive || !isReactionToOwnMessage(payload, context.ownUserId)) return undefined;
    const emoji = REACTION_EMOJI[payload.type as ReactionType] ?? '';
    return workspaceAlert(
      workspace,
      `${fullName(record(payload.user))} reacted to a message`,
      `Reacted ${emoji} to a message in ${text(payload.workspace_name)}`,
    );
  },
  'new-invitation-sent': (payload, context) => {
    const invitationId = idText(payload.invitation_id);
    if (invitationId === undefined || context.windowActive || context.ownUserId === undefined) return undefined;
    if (idText(payload.to_user_id) !== context.ownUserId) return undefined;
    return {
      id: `invitation:${invitationId}`,
      title: `New Invite From ${fullName(record(payload.from_user))}`,
      click: { kind: 'people', tab: PEOPLE_RECEIVED_TAB },
    };
  },
  'new-invitation-accepted': (payload, context) => {
    const invitationId = idText(payload.invitation_id);
    if (invitationId === undefined || context.windowActive || context.ownUserId === undefined) return undefined;
    if (idText(payload.user_id) !== context.ownUserId) return undefined;
    return {
      id: `invitation:${invitationId}`,
      title: 'Your invite was accepted!',
      body: `${fullName(record(payload.to_user))} accepted your TALVO invite.`,
      click: { kind: 'people', tab: PEOPLE_FIRST_TAB },
    };
  },
};

/** The events that may raise an alert. */
export const ALERTING_EVENTS = Object.keys(RULES);

/** The alert a hub event raises, judged on the cache as the event found it; undefined for none. */
export function alertFor(event: string, payload: unknown, context: AlertContext): AlertSpec | undefined {
  const fields = record(payload);
  return Object.hasOwn(RULES, event) && fields ? RULES[event]?.(fields, context) : undefined;
}
