import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import type { Workspace } from '../workspaceRecords';
import { memberHubHandlers } from './memberHubEvents';
import type { MemberEntry } from './memberList';

const me = { user_id: 'u1', first_name: 'Ada', last_name: 'Byron' };
const bo = { user_id: 'u2', first_name: 'Bo', last_name: 'Stone' };
const cy = { user_id: 'u3', first_name: 'Cy', last_name: 'Lind' };

function setUp(workspace: Partial<Workspace>, members?: MemberEntry[]) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  const served = vi.fn(() => Promise.resolve<MemberEntry[]>([me, bo, cy]));
  client.setQueryDefaults(['getWorkspaceAdditionalUsers'], { queryFn: served });
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', name: 'Trip', primary_user: me, ...workspace }]);
  if (members) client.setQueryData(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' }), members);
  client.setQueryData(queryKeys.getWorkspaceAvatar({ workspaceId: 'w1' }), 'blob:old');
  const handlers = memberHubHandlers(client);
  return {
    client,
    served,
    fire: (event: string, payload: unknown) => handlers[event]?.(payload),
    workspace: () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.[0],
    members: () => client.getQueryData<MemberEntry[]>(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' })),
    avatarStale: () => client.getQueryState(queryKeys.getWorkspaceAvatar({ workspaceId: 'w1' }))?.isInvalidated,
  };
}

describe('membership events', () => {
  it.each<[string, Partial<Workspace>, unknown[], number | string, string | undefined]>([
    ['one newcomer making two becomes the avatar person', { member_count: 1 }, [bo], 2, 'u2'],
    ['a count arriving as text is added to as a number', { member_count: '1' }, [bo], 2, 'u2'],
    ['two newcomers leave the avatar person alone', { member_count: 1, avatar_info: cy }, [bo, cy], 3, 'u3'],
    ['one newcomer making three leaves it alone', { member_count: 2, avatar_info: cy }, [bo], 3, 'u3'],
  ])('"new-workspace-users": %s', async (_case, workspace, users, count, avatarId) => {
    const t = setUp(workspace, [me]);
    t.fire('new-workspace-users', { workspace_id: 'w1', users });
    expect(t.workspace()?.member_count).toBe(count);
    expect(t.workspace()?.avatar_info?.user_id).toBe(avatarId);
    expect(t.avatarStale()).toBe(true);
    await vi.waitFor(() => expect(t.members()).toHaveLength(3));
  });

  it.each<[string, Partial<Workspace>, MemberEntry[] | undefined, number, string | undefined]>([
    ['back at two, the member left besides the user shows', { member_count: 3 }, [me, bo, cy], 2, 'u3'],
    ['without a cached member list nobody is chosen', { member_count: 3 }, undefined, 2, undefined],
    ['still above two, the avatar person stays', { member_count: 4, avatar_info: cy }, [me, bo, cy, { user_id: 'u4' }], 3, 'u3'],
  ])('"workspace-user-removed": %s', (_case, workspace, members, count, avatarId) => {
    const t = setUp(workspace, members);
    t.fire('workspace-user-removed', { workspace_id: 'w1', user_id: 'u2' });
    expect(t.workspace()?.member_count).toBe(count);
    expect(t.workspace()?.avatar_info?.user_id).toBe(avatarId);
    expect(t.members()?.map((m) => m.user_id)).toEqual(members && members.filter((m) => m.user_id !== 'u2').map((m) => m.user_id));
    expect(t.avatarStale()).toBe(true);
  });

  it('"workspace-user-left" drops the member and nothing else', () => {
    const t = setUp({ member_count: 3 }, [me, bo, cy]);
    t.fire('workspace-user-left', { workspace_id: 'w1', user_id: 'u3' });
    expect(t.members()?.map((m) => m.user_id)).toEqual(['u1', 'u2']);
    expect(t.workspace()?.member_count).toBe(3);
  });

  it('"new-workspace-user-requests" refreshes the member list and the avatar', async () => {
    const t = setUp({ member_count: 1 }, [me]);
    t.fire('new-workspace-user-requests', { workspace_id: 'w1', new_users: [bo] });
    expect(t.avatarStale()).toBe(true);
    await vi.waitFor(() => expect(t.served).toHaveBeenCalledTimes(1));
  });

  it('an event for another workspace, or a malformed one, changes nothing', () => {
    const t = setUp({ member_count: 2 }, [me, bo]);
    const before = { workspace: t.workspace(), members: t.members() };
    for (const payload of [{ workspace_id: 'w9', users: [cy], user_id: 'u2' }, { workspace_id: 'w1' }, null, 'w1', 7]) {
      for (const event of ['new-workspace-users', 'workspace-user-removed', 'workspace-user-left']) t.fire(event, payload);
    }
    t.fire('new-workspace-users', { workspace_id: 'w1', users: 'junk' });
    expect(t.workspace()?.avatar_info).toBeUndefined();
    expect(t.workspace()?.member_count).toBe(2);
    expect(t.members()).toBe(before.members);
  });
});
