import { useQuery } from '@tanstack/react-query';
import { useSession } from '../../core/session/session';
import { myUserProfileQuery } from '../api/myUserProfileQuery';
import type { UserProfile } from '../api/userProfileService';

/** The own profile; fetched only while signed in. */
export function useMyUserProfile(): UserProfile | undefined {
  const signedIn = useSession((s) => s.signedIn);
  return useQuery({ ...myUserProfileQuery, enabled: signedIn }).data;
}
