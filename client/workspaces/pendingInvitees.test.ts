import { describe, expect, it } from 'vitest';
import type { Invitation, InvitationList } from '../people/peopleRecords';
import { withInviteeNames } from './pendingInvitees';
import type { Workspace } from './workspaceRecords';

const pending = (invitation_id: string | number, extra: Partial<Workspace> = {}): Workspace => ({
  workspace_id: `w${invitation_id}`,
  is_direct: true,
  member_count: 1,
  primary_user: { user_id: 'me' },
  invitation_id,
  ...extra,
});
const sent = (...invitations: Invitation[]): InvitationList => ({ sent: invitations, received: [] });

describe('pending conversations named from the sent invitations', () => {
  it.each([
    ['the name the sender gave', { invitation_id: 4, user: { first_name: 'Dana', last_name: 'Doe', mobile_number: '+12025550123' } }, 'Dana Doe'],
    ['the number for the placeholder name', { invitation_id: '4', user: { first_name: 'Manual', last_name: 'Entry', mobile_number: '+12025550123' } }, '+1 202 555 0123'],
    ['the number when the invitation has no names', { invitation_id: 4, mobile_number: '+12025550123' }, '+1 202 555 0123'],
  ] as const)('%s', (_, invitation, name) => {
    const [workspace] = withInviteeNames([pending(4)], sent(invitation));
    expect(workspace.invitee_name).toBe(name);
  });

  it('leaves alone what it cannot or need not name, and keeps the list when nothing changed', () => {
    const list = [
      pending(5),
      pending(4, { avatar_info: { user_id: 'u2', first_name: 'Bo' } }),
      { workspace_id: 'g', name: 'Team' },
      { workspace_id: 'd', is_direct: true, connection_id: '9' },
    ];
    const invitations = sent({ invitation_id: 4, user: { first_name: 'Dana', last_name: 'Doe' } });
    expect(withInviteeNames(list, invitations)).toBe(list);
    expect(withInviteeNames(list, undefined)).toBe(list);
    const named = withInviteeNames([pending(4)], invitations);
    expect(withInviteeNames(named, invitations)).toBe(named);
  });
});
