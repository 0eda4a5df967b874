import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { handleUserProfileDeleted } from '../profile/profileDeleted';

/** The hub handler for "user-profile-deleted" (payload `{userId}`). */
export function useProfileDeletedHandler(signOut: () => Promise<void>): (payload: unknown) => void {
  const queryClient = useQueryClient();
  return useCallback((payload: unknown) => handleUserProfileDeleted(queryClient, payload, signOut), [queryClient, signOut]);
}
