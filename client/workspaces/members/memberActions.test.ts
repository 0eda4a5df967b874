// @vitest-environment happy-dom
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { deferred, fakeAdapter, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { registerWorkspaceOperations } from '../api/registerWorkspaceOperations';
import { deleteWorkspace } from '../workspaceMutations';
import type { ActivityElement, Workspace } from '../workspaceRecords';
import { acceptMemberRequest, declineMemberRequest, leaveGroup, removeMember } from './memberActions';
import type { MemberEntry } from './memberList';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];
let answer: (request: SeenRequest) => Answer | Promise<Answer>;

const list: Workspace[] = [
  { workspace_id: 'w1', name: 'Trip', primary_user: { user_id: 'u1' } },
  { workspace_id: 'w2', name: 'Home', primary_user: { user_id: 'u1' } },
  { workspace_id: 'w3', name: 'Work', primary_user: { user_id: 'u9' } },
];
const members: MemberEntry[] = [
  { user_id: 'u1' },
  { user_id: 'u2', pending: true },
  { user_id: 'u3', pending: true },
];
const requests: ActivityElement[] = [
  { workspace_id: 'w1', user_id: 'u2' },
  { workspace_id: 'w1', user_id: 'u3' },
  { workspace_id: 'w2', user_id: 'u2' },
];

/** The workspace service's calls (the usage events go elsewhere), as method and path. */
const workspaceCalls = () =>
  seen.flatMap((r) => {
    const path = new URL(r.url).pathname;
    const at = path.indexOf('/workspaces/');
    return at < 0 ? [] : [[r.method, path.slice(at)]];
  });

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client);
  client.setQueryData(queryKeys.getWorkspaces(), list);
  client.setQueryData(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' }), members);
  client.setQueryData(queryKeys.getPendingUserRequests(), requests);
  return {
    client,
    ids: () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.map((w) => w.workspace_id),
    members: () => client.getQueryData<MemberEntry[]>(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' })),
    requests: () => client.getQueryData<ActivityElement[]>(queryKeys.getPendingUserRequests()),
  };
}

beforeEach(() => {
  answer = () => ({ status: 200, data: {} });
  const fake = fakeAdapter((request) => answer(request));
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
  useAppStore.setState({ selectedWorkspaceId: null, workspaceDetailsView: false, selectedWorkspaceMemberId: null, projectWorkspaceId: null });
});
afterEach(() => {
  httpClient.defaults.adapter = original;
});

describe('deleting a group', () => {
  it('drops it at once and keeps list loads off the list while the deletion runs', async () => {
    const t = setUp();
    const deletion = deferred<Answer>();
    const fresh: Workspace[] = [...list, { workspace_id: 'w4' }];
    answer = (request) => (request.method === 'DELETE' ? deletion.promise : { status: 200, data: fresh });
    useAppStore.setState({ selectedWorkspaceId: 'w1' });
    const deleting = deleteWorkspace(t.client, 'w1');
    expect(t.ids()).toEqual(['w2', 'w3']);
    expect(useAppStore.getState().selectedWorkspaceId).toBeNull();
    expect(t.members()).toBeUndefined();
    await t.client.refetchQueries({ queryKey: queryKeys.getWorkspaces() });
    expect(t.ids()).toEqual(['w2', 'w3']);
    deletion.resolve({ status: 200, data: { workspace_id: 'w1' } });
    await deleting;
    expect(seen.filter((r) => r.method === 'DELETE').map((r) => r.url)).toEqual([expect.stringMatching(/\/workspaces\/w1$/)]);
  });

  it('a refusal puts the record back at the end of the list', async () => {
    const t = setUp();
    answer = () => ({ status: 403, data: { code: 'forbidden' } });
    await expect(deleteWorkspace(t.client, 'w1')).rejects.toThrow();
    expect(t.ids()).toEqual(['w2', 'w3', 'w1']);
    expect(t.client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.[2]).toEqual(list[0]);
  });
});

describe('member requests and removal', () => {
  it.each<[string, (client: QueryClient) => Promise<void>, string, string, (string | boolean)[][], ActivityElement[]]>([
    ['accepting clears the pending flag and the request', (c) => acceptMemberRequest(c, 'w1', 'u2'), 'POST', '/workspaces/w1/additional-users-requests/u2',
      [['u1', false], ['u2', false], ['u3', true]], [requests[1], requests[2]]],
    ['declining drops the member and the request', (c) => declineMemberRequest(c, 'w1', 'u3'), 'DELETE', '/workspaces/w1/additional-users-requests/u3',
      [['u1', false], ['u2', true]], [requests[0], requests[2]]],
    ['removing drops the member and their request in this group only', (c) => removeMember(c, 'w1', 'u2'), 'DELETE', '/workspaces/w1/additional-users/u2',
      [['u1', false], ['u3', true]], [requests[1], requests[2]]],
  ])('%s', async (_case, act, method, path, expectedMembers, expectedRequests) => {
    const t = setUp();
    await act(t.client);
    expect(workspaceCalls()).toEqual([[method, path]]);
    expect(t.members()?.map((m) => [m.user_id, m.pending === true])).toEqual(expectedMembers);
    expect(t.requests()).toEqual(expectedRequests);
  });

  it.each([acceptMemberRequest, declineMemberRequest, removeMember])('a refusal of %o leaves both lists as they were', async (act) => {
    const t = setUp();
    answer = () => ({ status: 404, data: { code: 'not-found' } });
    await expect(act(t.client, 'w1', 'u2')).rejects.toThrow();
    expect(t.members()).toBe(members);
    expect(t.requests()).toBe(requests);
  });
});

describe('leaving a group', () => {
  it.each<[string, Answer, string[]]>([
    ['it closes and is forgotten by the groups tab', { status: 200, data: {} }, ['w1', 'w2']],
    ['a refusal still leaves it out of the list', { status: 500, data: {} }, ['w1', 'w2']],
  ])('%s', async (_case, reply, remaining) => {
    const t = setUp();
    answer = () => reply;
    useAppStore.setState({ selectedWorkspaceId: 'w3', workspaceDetailsView: true, projectWorkspaceId: 'w3' });
    const leaving = leaveGroup(t.client, list[2], 'u5');
    expect(t.ids()).toEqual(remaining);
    await leaving.catch(() => undefined);
    expect(workspaceCalls()).toEqual([['DELETE', '/workspaces/w3/additional-users/me']]);
    const store = useAppStore.getState();
    expect(store.workspaceDetailsView).toBe(false);
    expect(store.projectWorkspaceId).toBeNull();
    expect(store.selectedWorkspaceId).toBe(reply !== 'network-error' && reply.status === 200 ? null : 'w3');
    expect(t.ids()).toEqual(remaining);
  });
});
