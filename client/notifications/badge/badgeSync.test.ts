import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { withAttention } from '../hubAttention';
import { watchBadgeSources } from './badgeSync';

const items = (n: number, workspaceId = 'w1') => Array.from({ length: n }, (_, i) => ({ workspace_id: workspaceId, id: i }));

// What the services would answer now; each refetch reads it.
let served: { unread: unknown[]; reactions: unknown[]; requests: unknown[]; invitations: { sent: unknown[]; received: unknown[] } };
let client: QueryClient;
let shell: boolean;
const setHostBadge = vi.fn((_count: number) => Promise.resolve());
const syncNotificationCounts = vi.fn((_count: number) => Promise.resolve());
let stop: () => void;

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const fetched = (key: readonly unknown[]) => client.getQueryState(key)?.dataUpdateCount ?? 0;

beforeEach(() => {
  useAppStore.getState().setBadgeCountInitialized(false);
  served = { unread: items(2), reactions: items(1), requests: [], invitations: { sent: [], received: items(3) } };
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryDefaults(queryKeys.getUnreadWorkspaceMessages(), { queryFn: () => served.unread });
  client.setQueryDefaults(queryKeys.getNewMessageReactions(), { queryFn: () => served.reactions });
  client.setQueryDefaults(queryKeys.getPendingUserRequests(), { queryFn: () => served.requests });
  client.setQueryDefaults(queryKeys.getInvitations(), { queryFn: () => served.invitations });
  client.setQueryDefaults(queryKeys.getConnections(), { queryFn: () => [] });
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: 'me', first_name: 'Ann', last_name: 'Lee', mobile_number: '+1' });
  client.setQueryData(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', name: 'Team' }]);
  shell = true;
  setHostBadge.mockClear();
  syncNotificationCounts.mockClear();
  stop = watchBadgeSources(client, {
    inShell: () => shell,
    setHostBadge,
    syncNotificationCounts,
    isInitialized: () => useAppStore.getState().badgeCountInitialized,
    setInitialized: (value) => useAppStore.getState().setBadgeCountInitialized(value),
  });
});

afterEach(() => stop());

async function firstFetches(): Promise<void> {
  await Promise.all(
    [queryKeys.getConnections(), queryKeys.getInvitations(), queryKeys.getUnreadWorkspaceMessages(), queryKeys.getNewMessageReactions()].map((queryKey) =>
      client.fetchQuery({ queryKey }),
    ),
  );
  await settle();
}

const handlers = () => withAttention(client, {}, () => undefined);

describe('badge sync', () => {
  it('runs once the first fetches have all settled, sets the flag, and sends the count to the host and the service', async () => {
    await client.fetchQuery({ queryKey: queryKeys.getUnreadWorkspaceMessages() });
    await settle();
    expect(syncNotificationCounts).not.toHaveBeenCalled();
    await firstFetches();
    expect(useAppStore.getState().badgeCountInitialized).toBe(true);
    expect(syncNotificationCounts.mock.calls).toEqual([[6]]); // 2 unread + 1 reaction + 0 requests + 3 invitations
    expect(setHostBadge.mock.calls).toEqual([[6]]);
  });

  it('a failed first fetch still counts as settled; nothing cached sends 0', async () => {
    client.setQueryDefaults(queryKeys.getInvitations(), { queryFn: () => Promise.reject(new Error('offline')) });
    served.unread = [];
    served.reactions = [];
    await firstFetches().catch(() => undefined);
    await Promise.allSettled([client.fetchQuery({ queryKey: queryKeys.getInvitations() })]);
    await settle();
    expect(syncNotificationCounts.mock.calls).toEqual([[0]]);
  });

  it('outside the desktop shell only the service hears it; failures of either are swallowed', async () => {
    shell = false;
    syncNotificationCounts.mockRejectedValueOnce(new Error('500'));
    await firstFetches();
    expect(setHostBadge).not.toHaveBeenCalled();
    expect(syncNotificationCounts).toHaveBeenCalledTimes(1);
  });

  describe('each trigger refetches its list, then the count follows', () => {
    beforeEach(async () => {
      await firstFetches();
      await client.fetchQuery({ queryKey: queryKeys.getPendingUserRequests() });
      await settle();
      syncNotificationCounts.mockClear();
    });

    const lastSent = () => syncNotificationCounts.mock.calls.at(-1)?.[0];
    const message = { workspace_id: 'w1', message_id: 'm9', content: 'hi', sent_by: { user_id: 'u2', first_name: 'Bob', last_name: 'Stone' } };
    const reaction = (by: string, owner: string) => ({ workspace_id: 'w1', message_id: 'm1', type: 'like', user: { user_id: by }, message_owner_id: owner });

    it.each([
      ['new-workspace-message', message, () => (served.unread = items(3)), queryKeys.getUnreadWorkspaceMessages(), 7],
      ['new-workspace-message-reaction', reaction('u2', 'me'), () => (served.reactions = items(2)), queryKeys.getNewMessageReactions(), 7],
      ['workspace-message-reaction-changed', reaction('u2', 'me'), () => (served.reactions = items(2)), queryKeys.getNewMessageReactions(), 7],
      ['workspace-message-reaction-removed', reaction('u2', 'me'), () => (served.reactions = []), queryKeys.getNewMessageReactions(), 5],
      ['workspace-bookmark-updated', {}, () => ((served.unread = []), (served.reactions = [])), queryKeys.getUnreadWorkspaceMessages(), 3],
      ['new-workspace-users', { workspace_id: 'w1', users: [] }, () => (served.requests = items(1)), queryKeys.getPendingUserRequests(), 7],
      ['workspace-user-removed', { workspace_id: 'w1', user_id: 'u3' }, () => (served.requests = []), queryKeys.getPendingUserRequests(), 6],
      ['new-workspace-user-requests', { workspace_id: 'w1', new_users: [{}] }, () => (served.requests = items(2)), queryKeys.getPendingUserRequests(), 8],
      ['new-invitation-sent', { invitation_id: 4, to_user_id: 'me', from_user_id: 'u2' }, () => (served.invitations = { sent: [], received: items(4) }), queryKeys.getInvitations(), 7],
    ])('%s', async (event, payload, change, key, count) => {
      change();
      const before = fetched(key);
      handlers()[event]?.(payload);
      await settle();
      expect(fetched(key)).toBe(before + 1);
      expect(lastSent()).toBe(count);
    });

    it.each([
      ['a reaction echo of my own', 'new-workspace-message-reaction', reaction('me', 'me'), queryKeys.getNewMessageReactions()],
      ["a reaction to someone else's message", 'new-workspace-message-reaction', reaction('u2', 'u3'), queryKeys.getNewMessageReactions()],
      ['a message for a workspace not in the list', 'new-workspace-message', { ...message, workspace_id: 'w404' }, queryKeys.getUnreadWorkspaceMessages()],
      ['an invitation I sent', 'new-invitation-sent', { invitation_id: 4, to_user_id: 'u2', from_user_id: 'me' }, queryKeys.getInvitations()],
    ])('no refetch and no sync for %s', async (_, event, payload, key) => {
      const before = fetched(key);
      handlers()[event]?.(payload);
      await settle();
      expect(fetched(key)).toBe(before);
      expect(syncNotificationCounts).not.toHaveBeenCalled();
    });

    it('a list edited in the cache (an invitation dropped, a request accepted) syncs once for edits made together', async () => {
      client.setQueryData(queryKeys.getInvitations(), { sent: [], received: items(1) });
      client.setQueryData(queryKeys.getPendingUserRequests(), []);
      await settle();
      expect(syncNotificationCounts.mock.calls).toEqual([[4]]);
    });

    it('the own deletion of a group refetches the member requests, then the count follows', async () => {
      client.setMutationDefaults(mutationKeys.deleteWorksapce, { mutationFn: () => Promise.resolve(null) });
      served.requests = items(2);
      await client.getMutationCache().build(client, { mutationKey: mutationKeys.deleteWorksapce }).execute({ workspaceId: 'w1' });
      await settle();
      await settle();
      expect(lastSent()).toBe(8);
    });

    it('a workspace removed from the local list changes no count source and sends nothing', async () => {
      client.setQueryData(queryKeys.getWorkspaces(), []);
      await settle();
      expect(syncNotificationCounts).not.toHaveBeenCalled();
    });

    it('the subsystem handler runs before the refetch, and only once', () => {
      const own = vi.fn();
      withAttention(client, { 'new-workspace-message': own }, () => undefined)['new-workspace-message']?.(message);
      expect(own).toHaveBeenCalledTimes(1);
    });
  });
});
