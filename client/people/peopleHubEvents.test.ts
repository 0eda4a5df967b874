import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import type { Workspace } from '../workspaces/workspaceRecords';
import { peopleHubHandlers } from './peopleHubEvents';
import type { Connection, InvitationList } from './peopleRecords';

const me = { user_id: 'u1', first_name: 'Ada', last_name: 'Byron', mobile_number: '+12015550001' };

function setUp({ invitations = true } = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity, staleTime: Infinity } } });
  const fetched: string[] = [];
  for (const name of ['getInvitations', 'getConnections', 'getWorkspaces'] as const) {
    client.setQueryDefaults([name], {
      queryFn: () => {
        fetched.push(name);
        return client.getQueryData([name]) ?? (name === 'getInvitations' ? { sent: [], received: [] } : []);
      },
    });
  }
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  if (invitations) {
    client.setQueryData<InvitationList>(queryKeys.getInvitations(), {
      sent: [{ invitation_id: 5, mobile_number: '+12015550005', user: { first_name: 'Manual', last_name: 'Entry' } }],
      received: [{ invitation_id: 7, user: { user_id: 'u7', first_name: 'Cy', last_name: 'Ray' } }],
    });
  }
  client.setQueryData<Connection[]>(queryKeys.getConnections(), [
    { connection_id: 40, user_id: 'u4', first_name: 'Bo', last_name: 'Lee' },
    { connection_id: 41, user_id: 'u5', first_name: 'Di', last_name: 'Fox' },
  ]);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [
    { workspace_id: 'w5', is_direct: true, invitation_id: 5 },
    { workspace_id: 'w40', is_direct: true, connection_id: '40' },
    { workspace_id: 'w41', is_direct: true, connection_id: '41' },
    { workspace_id: 'g1', is_direct: false, invitation_id: 5 },
  ]);
  const handlers = peopleHubHandlers(client);
  return {
    client,
    fetched,
    fire: (event: string, payload: unknown) => handlers[event]?.(payload),
    invitationIds: () => {
      const list = client.getQueryData<InvitationList>(queryKeys.getInvitations());
      return list && { sent: list.sent.map((i) => i.invitation_id), received: list.received.map((i) => i.invitation_id) };
    },
    connectionIds: () => client.getQueryData<Connection[]>(queryKeys.getConnections())?.map((c) => c.connection_id),
    workspaceIds: () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.map((w) => w.workspace_id),
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  useAppStore.setState({ appIsActive: false, selectedInvitationId: null, selectedConnectionId: null, selectedWorkspaceId: null });
});

describe('people hub events', () => {
  it('"new-invitation-sent" by oneself goes to the front of sent without a fetch', async () => {
    const { fire, fetched, invitationIds } = setUp();
    fire('new-invitation-sent', { invitation_id: '9', from_user_id: 'u1', to_user_id: 'u8', user: { first_name: 'Ed' } });
    await settle();
    expect(invitationIds()).toEqual({ sent: ['9', 5], received: [7] });
    expect(fetched).toEqual([]);
  });

  it('"new-invitation-sent" to oneself refetches the invitations', async () => {
    const { fire, fetched } = setUp();
    fire('new-invitation-sent', { invitation_id: 9, from_user_id: 'u8', to_user_id: 'u1', from_user: { first_name: 'Ed', last_name: 'Moss' } });
    await settle();
    expect(fetched).toEqual(['getInvitations']);
  });

  it('"new-invitation-accepted" drops it, refetches connections and conversations', async () => {
    const { fire, fetched, invitationIds } = setUp();
    useAppStore.setState({ selectedInvitationId: '5' });
    fire('new-invitation-accepted', { invitation_id: '5', user_id: 'u1', to_user: { first_name: 'Ed', last_name: 'Moss' } });
    await settle();
    expect(invitationIds()).toEqual({ sent: [], received: [7] });
    expect(fetched.sort()).toEqual(['getConnections', 'getWorkspaces']);
    expect(useAppStore.getState().selectedInvitationId).toBeNull();
  });

  it('"new-invitation-accepted" with no cached invitations fetches them', async () => {
    const { fire, fetched } = setUp({ invitations: false });
    fire('new-invitation-accepted', { invitation_id: 5, user_id: 'u9' });
    await settle();
    expect(fetched).toContain('getInvitations');
  });

  it.each([
    ['invitation-removed', { invitation_id: '5' }],
    ['sent-invitation-removed', { invitation_id: 5 }],
    ['new-invitation-declined', '5'],
    ['new-invitation-declined', 5],
  ])('%s drops the invitation, its selection and its pending conversation', (event, payload) => {
    const { fire, invitationIds, workspaceIds } = setUp();
    useAppStore.setState({ selectedInvitationId: '5', selectedWorkspaceId: 'w5' });
    fire(event, payload);
    expect(invitationIds()).toEqual({ sent: [], received: [7] });
    expect(workspaceIds()).toEqual(['w40', 'w41', 'g1']);
    expect(useAppStore.getState().selectedInvitationId).toBeNull();
    expect(useAppStore.getState().selectedWorkspaceId).toBeNull();
  });

  it('"new-invitation-resent" replaces the record in place', () => {
    const { client, fire } = setUp();
    fire('new-invitation-resent', { invitation_id: '5', mobile_number: '+12015550005', date_last_sent: 'now' });
    expect(client.getQueryData<InvitationList>(queryKeys.getInvitations())?.sent[0]).toMatchObject({ invitation_id: '5', date_last_sent: 'now' });
  });

  it('"connection-removed" drops the connection and its conversation, open or not', () => {
    const { fire, connectionIds, workspaceIds } = setUp();
    useAppStore.setState({ selectedConnectionId: '40', selectedWorkspaceId: 'w41' });
    fire('connection-removed', { connection_id: 40 });
    expect(connectionIds()).toEqual([41]);
    expect(workspaceIds()).toEqual(['w5', 'w41', 'g1']);
    expect(useAppStore.getState().selectedConnectionId).toBeNull();
    fire('connection-removed', { connection_id: '41' });
    expect(workspaceIds()).toEqual(['w5', 'g1']);
    expect(useAppStore.getState().selectedWorkspaceId).toBeNull();
  });

  it.each([
    ['new-invitation-sent', null],
    ['new-invitation-accepted', 'x'],
    ['invitation-removed', {}],
    ['new-invitation-declined', { nothing: true }],
    ['new-invitation-resent', []],
    ['connection-removed', { connection_id: { nested: 1 } }],
  ])('%s with the malformed payload %j changes nothing', (event, payload) => {
    const { fire, invitationIds, connectionIds, workspaceIds } = setUp();
    const before = [invitationIds(), connectionIds(), workspaceIds()];
    expect(() => fire(event, payload)).not.toThrow();
    expect([invitationIds(), connectionIds(), workspaceIds()]).toEqual(before);
  });
});
