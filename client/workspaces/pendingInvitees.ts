// An invitation to a number without an account leaves its pending conversation with the sender as
// the only member, so the service names nobody in it: the sent invitation says whom it is with.
import { invitationName, invitationNumber } from '../people/peopleList';
import { sameInvitation, type InvitationList } from '../people/peopleRecords';
import { isPendingConnection } from './workspaceList';
import type { Workspace } from './workspaceRecords';

/** The list with `invitee_name` set on such conversations; the same array when nothing changes. */
export function withInviteeNames(workspaces: Workspace[], invitations: InvitationList | undefined): Workspace[] {
  const sent = invitations?.sent;
  if (!sent?.length) return workspaces;
  let changed = false;
  const named = workspaces.map((workspace) => {
    if (!isPendingConnection(workspace) || workspace.avatar_info) return workspace;
    const invitation = sent.find((i) => sameInvitation(i.invitation_id, workspace.invitation_id));
    const name = invitation ? invitationName(invitation).trim() || invitationNumber(invitation) : '';
    if (!name || name === workspace.invitee_name) return workspace;
    changed = true;
    return { ...workspace, invitee_name: name };
  });
  return changed ? named : workspaces;
}
