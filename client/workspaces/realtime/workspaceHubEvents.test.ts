import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { onTypingEvent, TYPING_EXPIRY_MS } from '../typing/typing';
import type { Message, Workspace, WorkspaceMessages } from '../workspaceRecords';
import { workspaceHubHandlers } from './workspaceHubEvents';

const me = { user_id: 'u1', first_name: 'Ada', last_name: 'Byron', mobile_number: '' };
const bob = { user_id: 'u2', first_name: 'Bob', last_name: 'Stone' };
const cara = { user_id: 'u3', first_name: 'Cara', last_name: 'Lind' };
const older: Message = { message_id: 'm1', workspace_id: 'w1', content: 'older', date_sent: '2026-12-01T10:00:00.000Z', sent_by: me, reaction_totals: { like: 1 } };

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [
    { workspace_id: 'w1', name: 'Team', primary_user: me, last_message: { message_id: 'm1' } },
    { workspace_id: 'd1', is_direct: true, hidden: true, primary_user: bob },
  ]);
  client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [older], workspaceId: 'w1' });
  client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'd1' }), { messages: [], workspaceId: 'd1' });
  const handlers = workspaceHubHandlers(client);
  const fire = (event: string, payload: unknown) => handlers[event]?.(payload);
  const list = () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces()) ?? [];
  const messages = (workspaceId: string) => client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId }))?.messages ?? [];
  return { client, fire, list, messages, handlers };
}

beforeEach(() => {
  useAppStore.setState({ appIsActive: false, selectedWorkspaceId: null, membersTyping: {}, atWorkspaceBottom: false, forceMessageScroll: false });
});
afterEach(() => vi.useRealTimers());

describe('workspace hub events', () => {
  it('events naming a workspace that is not listed change nothing and do not throw', () => {
    const { client, handlers, list, messages } = setUp();
    const before = { list: list(), w1: messages('w1') };
    const payloads: Record<string, unknown> = {
      'new-workspace-message': { message_id: 'x', workspace_id: 'w404', sent_by: bob, content: 'hi' },
      'workspace-message-updated': { message_id: 'm1', workspace_id: 'w404', content: 'x' },
      'workspace-message-removed': { message_id: 'm1', workspace_id: 'w404' },
      'new-workspace-message-reaction': { message_id: 'm1', workspace_id: 'w404', type: 'like', user: bob, message_owner_id: 'u1' },
      'workspace-message-reaction-changed': { message_id: 'm1', workspace_id: 'w404', from_type: 'like', to_type: 'love', user: bob },
      'workspace-message-reaction-removed': { message_id: 'm1', workspace_id: 'w404', type: 'like', user: bob },
      'workspace-files-processed': { workspace_id: 'w404', sent_by: bob, notification_body: 'x' },
      'workspace-name-updated': { workspace_id: 'w404', name: 'x' },
      'workspace-hidden': { workspace_id: 'w404', hidden: true },
      'workspace-avatar-updated': 'w404',
      'workspace-avatar-removed': 'w404',
      'workspace-removed': { workspace_id: 'w404', mode: 'Archive' },
      'removed-from-workspace': { workspace_id: 'w404' },
      'left-workspace': { workspace_id: 'w404' },
      'new-workspace-users': { workspace_id: 'w404', users: [bob] },
      'workspace-user-removed': { workspace_id: 'w404', user_id: 'u2' },
      'workspace-user-left': { workspace_id: 'w404', user_id: 'u2' },
      'new-workspace-user-requests': { workspace_id: 'w404', new_users: [bob] },
    };
    for (const [event, payload] of Object.entries(payloads)) {
      expect(handlers[event], event).toBeDefined();
      for (const value of [payload, null, 'junk', 42]) expect(() => handlers[event]?.(value), event).not.toThrow();
    }
    expect(list()).toBe(before.list);
    expect(messages('w1')).toBe(before.w1);
    expect(client.isFetching()).toBe(0);
  });

  it('a message to a hidden conversation shows it again and appends the message', () => {
    const { fire, list, messages } = setUp();
    useAppStore.getState().addMemberTyping('d1', bob);
    fire('new-workspace-message', { message_id: 'm9', workspace_id: 'd1', sent_by: bob, content: 'hello', date_sent: '2026-12-05T00:00:00.000Z' });
    expect(list().find((w) => w.workspace_id === 'd1')).toMatchObject({ hidden: false, last_message: { message_id: 'm9', content: 'hello' } });
    expect(messages('d1').map((m) => m.message_id)).toEqual(['m9']);
    expect(useAppStore.getState().membersTyping.d1).toEqual([]);
  });

  it('the open conversation at its newest message is scrolled to the new one', () => {
    const { fire } = setUp();
    useAppStore.setState({ selectedWorkspaceId: 'w1', atWorkspaceBottom: true });
    fire('new-workspace-message', { message_id: 'm9', workspace_id: 'w1', sent_by: bob, content: 'x' });
    expect(useAppStore.getState().forceMessageScroll).toBe(true);
  });

  it('reactions: the echo of my own adds no count; someone else\'s on my message is applied', () => {
    const { fire, messages, list } = setUp();
    const own = { message_id: 'm1', workspace_id: 'w1', type: 'like', user: me, message_owner_id: 'u1', date: '2026-12-06T00:00:00' };
    fire('new-workspace-message-reaction', own);
    const withMine = messages('w1')[0];
    fire('new-workspace-message-reaction', { ...own, user: me });
    expect(messages('w1')[0].reaction_totals).toEqual(withMine.reaction_totals);

    fire('new-workspace-message-reaction', { ...own, type: 'love', user: bob, workspace_name: 'Team', date: '2026-12-07T00:00:00' });
    expect(messages('w1')[0].reaction_totals).toMatchObject({ love: 1 });
    expect(list()[0].last_reaction_date).toBe('2026-12-07T00:00:00');
  });

  it('workspace changes: name, hidden (closing it), avatar by bare id, archive for members, removal', () => {
    const { fire, list, client } = setUp();
    useAppStore.setState({ selectedWorkspaceId: 'w1' });
    fire('workspace-name-updated', { workspace_id: 'w1', name: 'Renamed' });
    fire('workspace-avatar-updated', 'w1');
    expect(list()[0]).toMatchObject({ name: 'Renamed', has_avatar: true });
    fire('workspace-avatar-removed', { workspace_id: 'w1' });
    expect(list()[0].has_avatar).toBe(false);
    fire('workspace-hidden', { workspace_id: 'w1', hidden: true });
    expect(list()[0].hidden).toBe(true);
    expect(useAppStore.getState().selectedWorkspaceId).toBeNull();

    fire('workspace-removed', { workspace_id: 'd1', mode: 'Archive', status: { status_id: 3, description: 'Removed' }, name: 'Chat' });
    expect(list().find((w) => w.workspace_id === 'd1')?.status).toEqual({ status_id: 3, description: 'Removed' });

    // The user owns w1: an archive there removes it like any other removal.
    fire('workspace-removed', { workspace_id: 'w1', mode: 'Archive' });
    expect(list().map((w) => w.workspace_id)).toEqual(['d1']);
    expect(client.getQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }))).toBeUndefined();
  });

  it('a new workspace goes to the front with one member and an empty message list', () => {
    const { fire, list, messages } = setUp();
    fire('new-workspace', { workspace_id: 'g7', name: 'New', member_count: 5 });
    fire('added-to-workspace', { workspace_id: 7, name: 'Added' });
    expect(list().map((w) => [w.workspace_id, w.member_count])).toEqual([['7', undefined], ['g7', 1], ['w1', undefined], ['d1', undefined]]);
    expect(messages('g7')).toEqual([]);
  });
});

describe('typing', () => {
  it('own events are ignored; each user ends 3500 ms after their last event, or at once with their message', () => {
    vi.useFakeTimers();
    const { client, fire } = setUp();
    const typing = () => (useAppStore.getState().membersTyping.w1 ?? []).map((m) => m.user_id);
    onTypingEvent(client, { workspace_id: 'w1', user: me });
    expect(typing()).toEqual([]);
    onTypingEvent(client, { workspace_id: 'w1', user: bob });
    vi.advanceTimersByTime(2000);
    onTypingEvent(client, { workspace_id: 'w1', user: cara });
    vi.advanceTimersByTime(1000);
    // Bob's first timer would end at 3500 ms; this event restarts it.
    onTypingEvent(client, { workspace_id: 'w1', user: bob });
    expect(typing()).toEqual(['u2', 'u3']);
    vi.advanceTimersByTime(TYPING_EXPIRY_MS - 1000 - 1);
    expect(typing()).toEqual(['u2', 'u3']);
    vi.advanceTimersByTime(1);
    expect(typing()).toEqual(['u2']);
    fire('new-workspace-message', { message_id: 'm9', workspace_id: 'w1', sent_by: bob, content: 'x' });
    expect(typing()).toEqual([]);
    // The stopped timer of the user whose message came does not fire later on a new entry.
    onTypingEvent(client, { workspace_id: 'w1', user: bob });
    vi.advanceTimersByTime(TYPING_EXPIRY_MS - 1);
    expect(typing()).toEqual(['u2']);
  });
});
