import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { photoUserId, type UserProfile } from '../../identity/api/userProfileService';

/** "user-profile-updated": the payload replaces the cached own profile. */
export function onUserProfileUpdated(client: QueryClient, payload: unknown): void {
  if (!payload || typeof payload !== 'object' || !('user_id' in payload)) return;
  client.setQueryData(queryKeys.getMyUserProfile(), payload as UserProfile);
}

/** "user-profile-photo-upload": that user's photo is fetched again (the own one as "me"). */
export function onUserProfilePhotoUpload(client: QueryClient, payload: unknown): void {
  const userId = (payload as { userId?: unknown } | null)?.userId;
  if (typeof userId !== 'string' && typeof userId !== 'number') return;
  void client.invalidateQueries({
    queryKey: queryKeys.getUserProfilePhoto({ userId: photoUserId(String(userId), ownUserId(client)) }),
  });
}
