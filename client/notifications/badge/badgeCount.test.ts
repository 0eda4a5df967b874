import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { badgeCount, cachedBadgeSources } from './badgeCount';

const items = (n: number) => Array.from({ length: n }, (_, i) => ({ workspace_id: String(i) }));

describe('badge count', () => {
  it.each([
    ['2 unread + 1 reaction + 0 requests + 3 invitations', { unread: items(2), reactions: items(1), requests: [], invitations: { received: items(3), sent: items(4) } }, 6],
    ['nothing cached', { unread: undefined, reactions: undefined, requests: undefined, invitations: undefined }, 0],
    ['invitations without a received list', { unread: items(1), reactions: null, requests: items(2), invitations: { sent: items(5) } }, 3],
    ['a list that is not a list counts 0', { unread: { length: 9 }, reactions: 'abc', requests: items(1), invitations: [] }, 1],
  ])('%s', (_, sources, count) => {
    expect(badgeCount(sources)).toBe(count);
  });

  it('is read from the four cached lists', () => {
    const client = new QueryClient();
    client.setQueryData(queryKeys.getUnreadWorkspaceMessages(), items(2));
    client.setQueryData(queryKeys.getNewMessageReactions(), items(1));
    client.setQueryData(queryKeys.getPendingUserRequests(), []);
    client.setQueryData(queryKeys.getInvitations(), { sent: [], received: items(3) });
    expect(badgeCount(cachedBadgeSources(client))).toBe(6);
    expect(badgeCount(cachedBadgeSources(new QueryClient()))).toBe(0);
  });
});
