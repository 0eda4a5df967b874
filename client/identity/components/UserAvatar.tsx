import { Avatar, Skeleton } from '@mantine/core';
import { photoUserId } from '../api/userProfileService';
import { useMyUserProfile } from '../hooks/useMyUserProfile';
import { useUserProfilePhoto } from '../hooks/useUserProfilePhoto';
import { avatarInitials } from '../profile/avatarInitials';

/** The fields of a profile, connection or member record that an avatar reads. */
export interface AvatarPerson {
  user_id?: string | number | null;
  first_name?: string | null;
  last_name?: string | null;
  has_profile_photo?: boolean | null;
}

export interface UserAvatarProps {
  /** Another member's record; leave it out for the own avatar. */
  person?: AvatarPerson;
  size?: number;
  /** A picture shown instead of the fetched photo (the photo chosen during sign-up). */
  localPhotoUrl?: string;
}

function PersonIcon({ size }: { size: number }) {
  return (
    <svg width={size * 0.6} height={size * 0.6} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <circle cx="12" cy="8" r="4.2" /><path d="M3.5 21c.9-4.6 4.2-7 8.5-7s7.6 2.4 8.5 7z" />
    </svg>
  );
}

/** A round avatar: the photo when there is one, else initials on a grey disc, else a person icon. */
export function UserAvatar({ person, size = 50, localPhotoUrl }: UserAvatarProps) {
  const ownProfile = useMyUserProfile();
  const shown: AvatarPerson | undefined = person ?? ownProfile;
  const ownId = ownProfile?.user_id === undefined ? undefined : String(ownProfile.user_id);
  const photoId = person ? (person.user_id == null ? undefined : photoUserId(String(person.user_id), ownId)) : 'me';
  const photo = useUserProfilePhoto(photoId, Boolean(shown?.has_profile_photo) && !localPhotoUrl);
  const src = localPhotoUrl ?? photo.url;

  if (!src && photo.loading) {
    return <Skeleton circle height={size} width={size} data-testid="avatar-placeholder" />;
  }
  const initials = avatarInitials(shown?.first_name, shown?.last_name);
  return (
    <Avatar
      src={src ?? null}
      // Only the photo is called a profile picture; initials and the person icon are read as they are.
      alt={src ? 'User Profile Picture' : undefined}
      size={size}
      radius={size}
      color="gray"
      variant="filled"
      styles={{ placeholder: { fontSize: size * 0.38 } }}
    >
      {initials ?? <PersonIcon size={size} />}
    </Avatar>
  );
}
