import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import type { UserProfile } from '../api/userProfileService';
import { userProfileService } from '../api/userProfileService';
import { PROFILE_PHOTO_TYPE } from '../profile/photoCrop';

/** Uploads the cropped photo, then fetches the own photo again. Rejects when the upload fails. */
export function useUploadProfilePhoto(): (photo: Blob) => Promise<void> {
  const client = useQueryClient();
  return useCallback(
    async (photo: Blob) => {
      await userProfileService.uploadMyUserProfilePhoto(photo, PROFILE_PHOTO_TYPE);
      // A first photo: the cached profile still says there is none, which would keep the photo query off.
      client.setQueryData<UserProfile>(queryKeys.getMyUserProfile(), (profile) =>
        profile && !profile.has_profile_photo ? { ...profile, has_profile_photo: true } : profile,
      );
      await client.invalidateQueries({ queryKey: queryKeys.getUserProfilePhoto({ userId: 'me' }) });
    },
    [client],
  );
}
