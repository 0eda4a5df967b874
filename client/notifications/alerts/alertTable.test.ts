import { describe, expect, it } from 'vitest';
import type { Workspace } from '../../workspaces/workspaceRecords';
import { alertFor, type AlertContext } from './alertTable';

const workspaces: Workspace[] = [
  { workspace_id: '1', name: 'Team', is_direct: false, primary_user: { user_id: 'u2' } },
  { workspace_id: '2', is_direct: true },
  { workspace_id: '3', is_direct: true, invitation_id: 44 },
  { workspace_id: '4', name: 'Hidden', is_direct: true, hidden: true },
  { workspace_id: '5', name: 'Mine', primary_user: { user_id: 'me' } },
];

const context = (windowActive: boolean): AlertContext => ({
  ownUserId: 'me',
  windowActive,
  workspace: (id, options) => workspaces.find((w) => w.workspace_id === String(id) && (options?.includeHidden || !w.hidden)),
});

const bob = { user_id: 'u2', first_name: 'Bob', last_name: 'Stone' };
const message = (fields: Record<string, unknown>) => ({ message_id: 'm1', content: 'hello', sent_by: bob, ...fields });
const waiting = { status: { status_id: 1, description: 'Waiting for Contents' } };
const available = { status: { status_id: 3, description: 'Available' } };

describe('alerts raised from hub events', () => {
  it.each([
    ['a message in a named group', 'new-workspace-message', message({ workspace_id: 1 }), false,
      { id: 'workspace:1', title: 'Bob Stone in Team', body: 'hello', click: { kind: 'workspace', workspaceId: '1', tab: 'groups' } }],
    ['a message in a direct conversation', 'new-workspace-message', message({ workspace_id: '2' }), false,
      { id: 'workspace:2', title: 'Bob Stone', body: 'hello', click: { kind: 'workspace', workspaceId: '2', tab: 'direct' } }],
    ['a message in a hidden conversation', 'new-workspace-message', message({ workspace_id: '4' }), false,
      { id: 'workspace:4', title: 'Bob Stone in Hidden', body: 'hello', click: { kind: 'workspace', workspaceId: '4', tab: 'direct' } }],
    ['a message whose attachments are available', 'new-workspace-message', message({ workspace_id: '1', attachments: [available] }), false,
      { id: 'workspace:1', title: 'Bob Stone in Team', body: 'hello', click: { kind: 'workspace', workspaceId: '1', tab: 'groups' } }],
    ['files processed, even while the window is active', 'workspace-files-processed',
      { workspace_id: '1', sent_by: bob, notification_body: 'Bob sent 2 files' }, true,
      { id: 'workspace:1', title: 'Bob Stone in Team', body: 'Bob sent 2 files', click: { kind: 'workspace', workspaceId: '1', tab: 'groups' } }],
    ['files processed in a direct conversation', 'workspace-files-processed',
      { workspace_id: '2', sent_by: bob, notification_body: 'a file' }, true,
      { id: 'workspace:2', title: 'Bob Stone', body: 'a file', click: { kind: 'workspace', workspaceId: '2', tab: 'direct' } }],
    ['a member request', 'new-workspace-user-requests', { workspace_id: '1', new_users: [{ first_name: 'Cy', last_name: 'Dale' }, {}] }, false,
      { id: 'workspace:1', title: 'New Group Member Request in Team', body: 'Cy Dale', click: { kind: 'workspace', workspaceId: '1', tab: 'groups' } }],
    ['a member request in an unnamed group', 'new-workspace-user-requests', { workspace_id: '2', new_users: [{ first_name: 'Cy' }] }, false,
      { id: 'workspace:2', title: 'New Group Member Request', body: 'Cy', click: { kind: 'workspace', workspaceId: '2', tab: 'groups' } }],
    ['added to a workspace', 'added-to-workspace', { workspace_id: 9, name: 'Trip' }, false,
      { id: 'workspace:9', title: "You've been added to a workspace!", body: 'Trip', click: { kind: 'workspace', workspaceId: '9' } }],
    ['a conversation archived', 'workspace-removed', { workspace_id: '1', mode: 'Archive', name: 'Team' }, false,
      { id: 'workspace:1', title: 'Conversation Archived', body: 'Team has been archived', click: { kind: 'workspace', workspaceId: '1' } }],
    ['a reaction to my message', 'new-workspace-message-reaction',
      { workspace_id: '1', message_id: 'm1', type: 'love', user: bob, message_owner_id: 'me', workspace_name: 'Team' }, false,
      { id: 'workspace:1', title: 'Bob Stone reacted to a message', body: 'Reacted \u2764\uFE0F to a message in Team', click: { kind: 'workspace', workspaceId: '1' } }],
    ['an invitation to me', 'new-invitation-sent', { invitation_id: 7, to_user_id: 'me', from_user_id: 'u2', from_user: bob }, false,
      { id: 'invitation:7', title: 'New Invite From Bob Stone', click: { kind: 'people', tab: 1 } }],
    ['my invitation accepted', 'new-invitation-accepted', { invitation_id: '7', user_id: 'me', to_user: bob }, false,
      { id: 'invitation:7', title: 'Your invite was accepted!', body: 'Bob Stone accepted your TALVO invite.', click: { kind: 'people', tab: 0 } }],
  ])('%s', (_, event, payload, active, alert) => {
    expect(alertFor(event, payload, context(active))).toEqual(alert);
  });

  it.each([
    ['the own message echoed by the hub', 'new-workspace-message', message({ workspace_id: '1', sent_by: { user_id: 'me' } }), false],
    ['a message whose attachments are still waiting', 'new-workspace-message', message({ workspace_id: '1', attachments: [available, waiting] }), false],
    ['a message in a pending-connection conversation', 'new-workspace-message', message({ workspace_id: '3' }), false],
    ['a message while the window is active', 'new-workspace-message', message({ workspace_id: '1' }), true],
    ['a message for a workspace that is not cached', 'new-workspace-message', message({ workspace_id: '99' }), false],
    ['files processed in a pending-connection conversation', 'workspace-files-processed', { workspace_id: '3', sent_by: bob }, false],
    ['files processed in a hidden conversation', 'workspace-files-processed', { workspace_id: '4', sent_by: bob }, false],
    ['a member request for an unknown workspace', 'new-workspace-user-requests', { workspace_id: '99', new_users: [] }, false],
    ['a member request while active', 'new-workspace-user-requests', { workspace_id: '1', new_users: [] }, true],
    ['my own workspace archived', 'workspace-removed', { workspace_id: '5', mode: 'Archive', name: 'Mine' }, false],
    ['a workspace deleted, not archived', 'workspace-removed', { workspace_id: '1', mode: 'Delete' }, false],
    ['my own reaction echoed', 'new-workspace-message-reaction', { workspace_id: '1', user: { user_id: 'me' }, message_owner_id: 'me' }, false],
    ["a reaction to someone else's message", 'new-workspace-message-reaction', { workspace_id: '1', user: bob, message_owner_id: 'u3' }, false],
    ['a reaction changed (only added ones alert)', 'workspace-message-reaction-changed', { workspace_id: '1', user: bob, message_owner_id: 'me' }, false],
    ['an invitation I sent', 'new-invitation-sent', { invitation_id: 7, to_user_id: 'u2', from_user_id: 'me' }, false],
    ["someone else's invitation accepted", 'new-invitation-accepted', { invitation_id: 7, user_id: 'u9', to_user: bob }, false],
    ['a payload that is no object', 'new-workspace-message', 'w1', false],
  ])('none for %s', (_, event, payload, active) => {
    expect(alertFor(event, payload, context(active))).toBeUndefined();
  });
});
