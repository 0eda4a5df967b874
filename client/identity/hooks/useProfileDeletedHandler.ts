import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { ownUserId } from '../api/myUserProfileQuery';

/**
 * The hub handler for "user-profile-deleted" (payload `{userId}`). For now only the own account's
 * deletion is acted on: it signs out.
 */
export function useProfileDeletedHandler(signOut: () => Promise<void>): (payload: unknown) => void {
  const queryClient = useQueryClient();
  return useCallback(
    (payload: unknown) => {
      const userId = (payload as { userId?: unknown } | null)?.userId;
      if ((typeof userId === 'string' || typeof userId === 'number') && String(userId) === ownUserId(queryClient)) {
        void signOut();
      }
    },
    [queryClient, signOut],
  );
}
