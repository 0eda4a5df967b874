import { queryOptions, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { userProfileService } from '../api/userProfileService';
import { PhotoUrlCache } from '../profile/photoUrls';
import { useOnline } from './useOnline';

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

/** The display address of a member's photo; fetched only when there is one to fetch and the client is online. */
export function useUserProfilePhoto(photoId: string | undefined, enabled: boolean): ProfilePhoto {
  const client = useQueryClient();
  const online = useOnline();
  useEffect(() => releaseRemovedPhotos(client), [client]);
  const query = useQuery({
    ...userProfilePhotoQuery(photoId ?? ''),
    enabled: enabled && online && photoId !== undefined,
  });
  const blob = query.data;
  const url = useMemo(() => (blob && photoId ? photoUrls.urlFor(photoId, blob) : undefined), [photoId, blob]);
  return { url, loading: query.isLoading };
}
