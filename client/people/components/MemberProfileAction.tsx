import { Button } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { fullName } from '../../identity/profile/profileDetails';
import { useInvitations } from '../api/peopleQueries';
import { useGoToDirectMessages } from '../hooks/useDirectMessages';
import { requestToConnect } from '../peopleActions';
import { hasPendingInvitation } from '../peopleList';
import type { Connection } from '../peopleRecords';
import { peopleToasts } from '../peopleToasts';

/** After "Go to Direct Messages" on a profile, the conversation is selected this much later. */
const PROFILE_SELECT_AFTER_MS = 150;

export interface ProfileActionUser {
  user_id: string;
  first_name?: string | null;
  last_name?: string | null;
}

/**
 * The bottom button of another member's profile: their direct messages when connected, "Invitation
 * Pending" while an invitation is open either way, "Request to Connect" otherwise.
 */
export function MemberProfileAction({ user, connection }: { user: ProfileActionUser; connection: Connection | undefined }) {
  const client = useQueryClient();
  const invitations = useInvitations();
  const goToDirectMessages = useGoToDirectMessages();
  const [sending, setSending] = useState(false);

  if (connection) {
    return (
      <Button fullWidth onClick={() => goToDirectMessages({ user_id: user.user_id, connection_id: connection.connection_id }, PROFILE_SELECT_AFTER_MS)}>
        Go to Direct Messages
      </Button>
    );
  }
  if (hasPendingInvitation(invitations, user.user_id)) return <Button fullWidth disabled>Invitation Pending</Button>;
  return (
    <Button
      fullWidth
      loading={sending}
      onClick={() => {
        setSending(true);
        requestToConnect(client, user)
          .then(() => peopleToasts.invitationSentTo(fullName(user)))
          .catch(() => peopleToasts.unableToSendInvitation())
          .finally(() => setSending(false));
      }}
    >
      Request to Connect
    </Button>
  );
}
