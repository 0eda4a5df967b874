import { onlineManager, queryOptions, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { userProfileService } from '../api/userProfileService';
import { PhotoUrlCache } from '../profile/photoUrls';
import { useSharedQueryState } from './sharedQueryState';

/** `photoId` is "me" for the own user. Kept for good: only a hub event or an upload renews it. */
export function userProfilePhotoQuery(photoId: string) {
  return queryOptions({
    queryKey: queryKeys.getUserProfilePhoto({ userId: photoId }),
    queryFn: async () => {
      const photo = await userProfileService.getUserProfilePhoto(photoId);
      if (!(photo instanceof Blob) || photo.size === 0) throw new Error('The photo answer holds no image');
      return photo;
    },
    staleTime: Infinity,
    gcTime: Infinity,
    refetchOnWindowFocus: false,
  });
}

const photoUrls = new PhotoUrlCache();
const watchedCaches = new WeakSet<QueryClient>();

/** A photo removed from the cache (sign-out clears it) gives up its display address. */
function releaseRemovedPhotos(client: QueryClient): void {
  if (watchedCaches.has(client)) return;
  watchedCaches.add(client);
  client.getQueryCache().subscribe((event) => {
    const [name, params] = event.query.queryKey as [unknown, { userId?: unknown } | undefined];
    if (event.type === 'removed' && name === 'getUserProfilePhoto' && typeof params?.userId === 'string') {
      photoUrls.release(params.userId);
    }
  });
}

export interface ProfilePhoto {
  url: string | undefined;
  loading: boolean;
}

// Fetched only while online; a reconnect fetches what is still missing.
const whenOnline = () => onlineManager.isOnline();

/** The display address of a member's photo, for a member who has one. */
export function useUserProfilePhoto(photoId: string): ProfilePhoto {
  const client = useQueryClient();
  releaseRemovedPhotos(client);
  const state = useSharedQueryState(client, { ...userProfilePhotoQuery(photoId), enabled: whenOnline });
  const blob = state?.data;
  if (blob) return { url: photoUrls.urlFor(photoId, blob), loading: false };
  // Not asked for yet: it is about to be, unless offline.
  const loading = state === undefined ? whenOnline() : state.status === 'pending' && state.fetchStatus === 'fetching';
  return { url: undefined, loading };
}
