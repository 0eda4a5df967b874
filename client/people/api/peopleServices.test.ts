import axios from 'axios';
import { describe, expect, it } from 'vitest';
import { fakeAdapter, type Answer } from '../../test/fakeAdapter';
import { ConnectionService } from './connectionService';
import { InvitationService } from './invitationService';

function clients(answer: Answer = { status: 200, data: {} }) {
  const { adapter, seen } = fakeAdapter(() => answer);
  const http = axios.create({ adapter });
  return { seen, connections: new ConnectionService('http://mgmt.test', http), invitations: new InvitationService('http://mgmt.test', http) };
}

describe('invitation requests', () => {
  it('sends the names only when they are not empty, and answers with the number sent', async () => {
    const { invitations, seen } = clients({ status: 200, data: { invitation_id: 7, to_user_id: null } });
    const answer = await invitations.sendInvitation('+12015550100', { first_name: 'Ada' });
    await invitations.sendInvitation('+12015550101', { first_name: '', last_name: '' });
    expect(seen.map((r) => [r.method, r.url, r.body])).toEqual([
      ['POST', 'http://mgmt.test/v2/invitations/mobile-number', { mobile_number: '+12015550100', first_name: 'Ada' }],
      ['POST', 'http://mgmt.test/v2/invitations/mobile-number', { mobile_number: '+12015550101' }],
    ]);
    expect(answer).toEqual({ invitation_id: 7, to_user_id: null, mobile_number: '+12015550100' });
  });

  it('sends nothing without a number or a user id', async () => {
    const { invitations, seen } = clients();
    await expect(invitations.sendInvitation('', {})).rejects.toThrow();
    await expect(invitations.sendUserInvitation('', {})).rejects.toThrow();
    expect(seen).toEqual([]);
  });

  it('invites a member by user id, answers, resends and deletes under encoded ids', async () => {
    const { invitations, seen } = clients();
    await invitations.sendUserInvitation('u9', { first_name: 'Bo', last_name: 'Lee' });
    await invitations.respondToInvitation(5, 'Accepted');
    await invitations.respondToInvitation('5/../x', 'Rejected');
    expect(await invitations.resendInvitation(5, '+12015550100')).toEqual({ mobile_number: '+12015550100' });
    await invitations.deleteInvitation(5);
    expect(seen.map((r) => [r.method, r.url, r.body])).toEqual([
      ['POST', 'http://mgmt.test/v2/invitations', { method: 'user_id', user_id: 'u9', first_name: 'Bo', last_name: 'Lee' }],
      ['PUT', 'http://mgmt.test/v2/invitations/5', { decision: 'Accepted' }],
      ['PUT', 'http://mgmt.test/v2/invitations/5%2F..%2Fx', { decision: 'Rejected' }],
      ['PUT', 'http://mgmt.test/invitations/5/resend', undefined],
      ['DELETE', 'http://mgmt.test/invitations/5', undefined],
    ]);
  });

  it('reads a malformed invitation list as empty lists', async () => {
    const { invitations } = clients({ status: 200, data: { sent: 'x', received: [null, { invitation_id: 1 }] } });
    expect(await invitations.getInvitations()).toEqual({ sent: [], received: [{ invitation_id: 1 }] });
  });
});

describe('connection requests', () => {
  it('lists the connections (anything else reads as none) and removes one by encoded id', async () => {
    const { connections, seen } = clients({ status: 200, data: [{ connection_id: 1, user_id: 'u1' }, 'junk'] });
    expect(await connections.getConnections()).toEqual([{ connection_id: 1, user_id: 'u1' }]);
    await connections.removeConnection('1 2');
    expect(seen.map((r) => [r.method, r.url])).toEqual([
      ['GET', 'http://mgmt.test/connections'],
      ['DELETE', 'http://mgmt.test/connections/1%202'],
    ]);
  });
});
