import { QueryClient } from '@tanstack/react-query';
import { AxiosError, AxiosHeaders } from 'axios';
import { describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { userProfileService } from '../identity/api/userProfileService';
import type { Workspace } from '../workspaces/workspaceRecords';
import { connectionService } from './api/connectionService';
import { invitationService } from './api/invitationService';
import { deleteInvitation, inviteByNumber, removeConnection } from './peopleActions';

vi.mock('../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: vi.fn(() => Promise.resolve()) }));
import type { Connection, InvitationList } from './peopleRecords';

function refusal(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('refused', 'ERR_BAD_REQUEST', config, null, { status, statusText: '', headers: {}, config, data });
}

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  client.setQueryData<InvitationList>(queryKeys.getInvitations(), {
    sent: [{ invitation_id: 5 }, { invitation_id: 6 }],
    received: [{ invitation_id: 7 }],
  });
  client.setQueryData<Connection[]>(queryKeys.getConnections(), [{ connection_id: 40, user_id: 'u4' }]);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [
    { workspace_id: 'w5', is_direct: true, invitation_id: 5 },
    { workspace_id: 'w40', is_direct: true, connection_id: '40' },
  ]);
  const workspaceIds = () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.map((w) => w.workspace_id);
  return { client, workspaceIds };
}

describe('deleteInvitation', () => {
  it('drops the invitation and its pending conversation at once', async () => {
    const { client, workspaceIds } = setUp();
    const sent = vi.spyOn(invitationService, 'deleteInvitation').mockResolvedValue();
    await deleteInvitation(client, '5');
    expect(sent).toHaveBeenCalledWith('5');
    expect(client.getQueryData<InvitationList>(queryKeys.getInvitations())?.sent).toEqual([{ invitation_id: 6 }]);
    expect(workspaceIds()).toEqual(['w40']);
  });

  it('puts the invitation list back as it was when the service refuses', async () => {
    const { client } = setUp();
    const before = client.getQueryData(queryKeys.getInvitations());
    vi.spyOn(invitationService, 'deleteInvitation').mockRejectedValue(refusal(500, {}));
    await expect(deleteInvitation(client, 5)).rejects.toThrow();
    expect(client.getQueryData(queryKeys.getInvitations())).toEqual(before);
  });
});

describe('removeConnection', () => {
  it('keeps the connection and its conversation removed even when the service refuses', async () => {
    const { client, workspaceIds } = setUp();
    vi.spyOn(connectionService, 'removeConnection').mockRejectedValue(refusal(500, {}));
    await expect(removeConnection(client, { connection_id: 40, user_id: 'u4' })).rejects.toThrow();
    expect(client.getQueryData(queryKeys.getConnections())).toEqual([]);
    expect(workspaceIds()).toEqual(['w5']);
  });
});

describe('inviteByNumber', () => {
  it.each([
    ['duplicate', refusal(409, { code: 'duplicate-invitation', message: 'x' }), { kind: 'duplicate' }],
    ['already connected', refusal(409, { code: 'already-connected', message: 'x' }), { kind: 'already-connected' }],
    ['over the limit', refusal(429, { code: 'too-many-invitations', message: 'Try again in an hour.' }), { kind: 'failed', message: 'Try again in an hour.' }],
    ['a bad number', refusal(400, { code: 'invalid-mobile-number', message: 'not a mobile number' }), { kind: 'failed' }],
    ['no answer', new AxiosError('Network Error', 'ERR_NETWORK'), { kind: 'failed' }],
  ])('a refusal for %s → %j', async (_case, error, outcome) => {
    vi.spyOn(userProfileService, 'checkIfMobileNumberIsTalvoMember').mockResolvedValue({ is_talvo_member: false });
    vi.spyOn(invitationService, 'sendInvitation').mockRejectedValue(error);
    expect(await inviteByNumber('+12015550100', 'Ada Lovelace')).toEqual(outcome);
  });

  it('abandons the send silently when the membership lookup fails', async () => {
    vi.spyOn(userProfileService, 'checkIfMobileNumberIsTalvoMember').mockRejectedValue(refusal(429, { code: 'too-many-lookups' }));
    const send = vi.spyOn(invitationService, 'sendInvitation');
    expect(await inviteByNumber('+12015550100', '')).toEqual({ kind: 'abandoned' });
    expect(send).not.toHaveBeenCalled();
  });

  it('sends the placeholder name for an empty contact name and tells whether the number is a member', async () => {
    vi.spyOn(userProfileService, 'checkIfMobileNumberIsTalvoMember').mockResolvedValue({ is_talvo_member: true });
    const send = vi.spyOn(invitationService, 'sendInvitation').mockResolvedValue({ invitation_id: 3, to_user_id: 'u3', mobile_number: '+12015550100' });
    expect(await inviteByNumber('+12015550100', '')).toMatchObject({ kind: 'sent', member: true });
    expect(send).toHaveBeenCalledWith('+12015550100', { first_name: 'Manual', last_name: 'Entry' });
  });
});
