// A round avatar, cheap enough for a timeline that mounts several a frame: plain elements with one
// class, and the photo and the own profile read through watches shared by every avatar.
import { Skeleton } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import type { CSSProperties } from 'react';
import { useSession } from '../../core/session/session';
import { myUserProfileQuery } from '../api/myUserProfileQuery';
import { photoUserId } from '../api/userProfileService';
import { useMyUserProfile } from '../hooks/useMyUserProfile';
import { useSharedQueryState } from '../hooks/sharedQueryState';
import { useUserProfilePhoto } from '../hooks/useUserProfilePhoto';
import { avatarInitials } from '../profile/avatarInitials';
import classes from './userAvatar.module.css';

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

/** The disc: the picture, else initials on grey, else the person icon. */
function AvatarFace({ person, size, src }: { person: AvatarPerson | undefined; size: number; src: string | undefined }) {
  const style = { '--avatar-size': `${size}px` } as CSSProperties;
  if (src) {
    return (
      <div className={classes.avatar} style={style}>
        {/* Only the photo is called a profile picture; initials and the person icon are read as they are. */}
        <img className={classes.image} src={src} alt="User Profile Picture" />
      </div>
    );
  }
  return (
    <div className={classes.avatar} style={style}>
      {avatarInitials(person?.first_name, person?.last_name) ?? <PersonIcon size={size} />}
    </div>
  );
}

function PhotoAvatar({ person, photoId, size }: { person: AvatarPerson | undefined; photoId: string; size: number }) {
  const photo = useUserProfilePhoto(photoId);
  if (!photo.url && photo.loading) return <Skeleton circle height={size} width={size} data-testid="avatar-placeholder" />;
  return <AvatarFace person={person} size={size} src={photo.url} />;
}

const whenSignedIn = () => useSession.getState().signedIn;

/** Another member's photo: the own one is kept under "me", so the own id is read from the cached profile. */
function MemberPhotoAvatar({ person, userId, size }: { person: AvatarPerson; userId: string; size: number }) {
  const client = useQueryClient();
  const own = useSharedQueryState(client, { ...myUserProfileQuery, enabled: whenSignedIn });
  const ownId = own?.data?.user_id;
  return <PhotoAvatar person={person} photoId={photoUserId(userId, ownId == null ? undefined : String(ownId))} size={size} />;
}

function OwnAvatar({ size, localPhotoUrl }: { size: number; localPhotoUrl: string | undefined }) {
  const profile = useMyUserProfile();
  if (localPhotoUrl || !profile?.has_profile_photo) return <AvatarFace person={profile} size={size} src={localPhotoUrl} />;
  return <PhotoAvatar person={profile} photoId="me" size={size} />;
}

/** A round avatar: the photo when there is one, else initials on a grey disc, else a person icon. */
export function UserAvatar({ person, size = 50, localPhotoUrl }: UserAvatarProps) {
  if (!person) return <OwnAvatar size={size} localPhotoUrl={localPhotoUrl} />;
  if (localPhotoUrl || !person.has_profile_photo || person.user_id == null) return <AvatarFace person={person} size={size} src={localPhotoUrl} />;
  return <MemberPhotoAvatar person={person} userId={String(person.user_id)} size={size} />;
}
