import { queryOptions, useQuery, type QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { userProfileService } from '../../identity/api/userProfileService';
import { userEventStartDate } from './usageEvents';

export interface UserEventLookup {
  action: string;
  userId: string | undefined;
  deviceType?: string;
  recentOnly?: boolean;
  enabled?: boolean;
}

/** "Was this event recorded?" An empty list means no; never cached. */
export function userEventQuery({ action, userId, deviceType = '', recentOnly = false, enabled = true }: UserEventLookup) {
  return queryOptions({
    queryKey: queryKeys.getUserEvent({ action }),
    queryFn: () =>
      userProfileService.getUserEvent({
        userId: userId ?? '',
        action,
        deviceType,
        startDate: userEventStartDate(new Date(), recentOnly),
      }),
    staleTime: 0,
    gcTime: 0,
    enabled: enabled && userId !== undefined,
  });
}

export function useUserEvent(lookup: Omit<UserEventLookup, 'userId'>) {
  const query = useQuery({ queryKey: queryKeys.getMyUserProfile(), enabled: false });
  const userId = (query.data as { user_id?: string } | undefined)?.user_id;
  return useQuery(userEventQuery({ ...lookup, userId: userId === undefined ? undefined : String(userId) }));
}

/** After recording a marker event, its lookup answers at once without a request. */
export function markUserEventRecorded(client: QueryClient, action: string, record: unknown): void {
  client.setQueryData(queryKeys.getUserEvent({ action }), [record]);
}

