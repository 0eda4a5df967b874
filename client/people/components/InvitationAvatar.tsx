import { UserAvatar } from '../../identity/components/UserAvatar';
import { isPlaceholderName } from '../contactName';
import type { Invitation } from '../peopleRecords';

const NO_PERSON = {};

/** The other party's avatar; the neutral placeholder for an invitation sent without a name. */
export function InvitationAvatar({ invitation, size }: { invitation: Invitation; size: number }) {
  const user = invitation.user ?? NO_PERSON;
  return <UserAvatar person={isPlaceholderName(user) ? NO_PERSON : user} size={size} />;
}
