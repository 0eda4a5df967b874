import { InvitationsDialog } from './InvitationsDialog';
import { InviteMemberDialog } from './InviteMemberDialog';
import { SecureLinkDialog } from '../secureLinks/SecureLinkDialog';

/**
 * The people dialogs, mounted for the whole signed-in session: the received invitations open at
 * sign-in on any page, an open dialog comes back after a restart, and "Invite Member" stays open over
 * the conversation it opens.
 */
export function PeopleDialogs() {
  return (
    <>
      <InvitationsDialog kind="received" />
      <InvitationsDialog kind="sent" />
      <InviteMemberDialog />
      <SecureLinkDialog />
    </>
  );
}
