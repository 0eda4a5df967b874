import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { handleUserProfileDeleted } from './profileDeleted';

function cacheWith() {
  const client = new QueryClient();
  client.setQueryData(queryKeys.getMyUserProfile(), { user_id: '7', first_name: 'Own', last_name: 'User', mobile_number: '+12015550100' });
  client.setQueryData(queryKeys.getConnections(), [{ user_id: 8 }, { user_id: '9' }]);
  for (const userId of ['8', '9', 'me']) client.setQueryData(queryKeys.getUserProfilePhoto({ userId }), new Blob([userId]));
  const stale = (userId: string) => client.getQueryState(queryKeys.getUserProfilePhoto({ userId }))?.isInvalidated;
  return { client, stale };
}

describe('user-profile-deleted', () => {
  it('for the own id: every connection photo is invalidated and the user is signed out', () => {
    const { client, stale } = cacheWith();
    const signOut = vi.fn(() => Promise.resolve());
    handleUserProfileDeleted(client, { userId: 7 }, signOut);
    expect(signOut).toHaveBeenCalledOnce();
    expect([stale('8'), stale('9')]).toEqual([true, true]);
  });

  it('for another member: that connection is dropped and only its photo invalidated', () => {
    const { client, stale } = cacheWith();
    const signOut = vi.fn(() => Promise.resolve());
    handleUserProfileDeleted(client, { userId: '8' }, signOut);
    expect(signOut).not.toHaveBeenCalled();
    expect(client.getQueryData(queryKeys.getConnections())).toEqual([{ user_id: '9' }]);
    expect([stale('8'), stale('9'), stale('me')]).toEqual([true, false, false]);
  });

  it.each([null, 'text', {}, { userId: { nested: 1 } }])('ignores a malformed payload %j', (payload) => {
    const { client } = cacheWith();
    const signOut = vi.fn(() => Promise.resolve());
    handleUserProfileDeleted(client, payload, signOut);
    expect(signOut).not.toHaveBeenCalled();
    expect(client.getQueryData(queryKeys.getConnections())).toHaveLength(2);
  });
});
