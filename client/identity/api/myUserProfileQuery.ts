import { queryOptions, type QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { userProfileService, type UserProfile } from './userProfileService';

const ONE_DAY_MS = 86400000;

/** Readers that fetch the own profile: fresh for a day. */
export const myUserProfileQuery = queryOptions({
  queryKey: queryKeys.getMyUserProfile(),
  queryFn: () => userProfileService.getMyUserProfile(),
  staleTime: ONE_DAY_MS,
});

/** Whenever the client becomes signed in: loaded once, never stale, never evicted. */
export function prefetchMyUserProfile(client: QueryClient): Promise<void> {
  return client.prefetchQuery({ ...myUserProfileQuery, staleTime: Infinity, gcTime: Infinity });
}

/** At sign-in: always fetched afresh (never a cached profile of someone else), then kept like the prefetch. */
export function fetchMyUserProfile(client: QueryClient): Promise<UserProfile> {
  return client.fetchQuery({ ...myUserProfileQuery, staleTime: 0, gcTime: Infinity });
}

export function cachedMyUserProfile(client: QueryClient): UserProfile | undefined {
  return client.getQueryData(queryKeys.getMyUserProfile());
}

export function ownUserId(client: QueryClient): string | undefined {
  const id = cachedMyUserProfile(client)?.user_id;
  return id === undefined || id === null ? undefined : String(id);
}

/** The support account has role 3 (a profile, connection or member record; the role may come as text). */
export function isSupportAccount(profile: { role_id?: string | number | null } | undefined): boolean {
  return Number(profile?.role_id) === 3;
}
