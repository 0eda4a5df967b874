import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { ownUserId } from '../api/myUserProfileQuery';

function userIdsOf(records: unknown): string[] {
  if (!Array.isArray(records)) return [];
  return records.flatMap((record: unknown) => {
    const id = (record as { user_id?: unknown } | null)?.user_id;
    return typeof id === 'string' || typeof id === 'number' ? [String(id)] : [];
  });
}

/** Every cached connection's photo is fetched again when next shown. */
export function invalidateConnectionPhotos(client: QueryClient): void {
  for (const userId of userIdsOf(client.getQueryData(queryKeys.getConnections()))) {
    void client.invalidateQueries({ queryKey: queryKeys.getUserProfilePhoto({ userId }) });
  }
}

/**
 * "user-profile-deleted" (payload `{userId}`): the own account's deletion signs out; another member's
 * drops that member from the connections and refetches their photo.
 */
export function handleUserProfileDeleted(client: QueryClient, payload: unknown, signOut: () => Promise<void>): void {
  const raw = (payload as { userId?: unknown } | null)?.userId;
  if (typeof raw !== 'string' && typeof raw !== 'number') return;
  const userId = String(raw);
  if (userId === ownUserId(client)) {
    invalidateConnectionPhotos(client);
    void signOut();
    return;
  }
  client.setQueryData(queryKeys.getConnections(), (connections: unknown) =>
    Array.isArray(connections)
      ? connections.filter((record: unknown) => String((record as { user_id?: unknown } | null)?.user_id) !== userId)
      : connections,
  );
  void client.invalidateQueries({ queryKey: queryKeys.getUserProfilePhoto({ userId }) });
}
