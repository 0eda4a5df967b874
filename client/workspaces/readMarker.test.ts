import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { workspaceService } from './api/workspaceService';
import { readMarkerTarget, updateReadMarker } from './readMarker';
import type { ActivityElement, Workspace } from './workspaceRecords';

const OPTIMISTIC = '3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b';

describe('readMarkerTarget', () => {
  it.each<[string, string | undefined, string | undefined, ActivityElement[], string | undefined]>([
    ['already at the newest, no new reactions: stays', 'm5', 'm5', [{ workspace_id: 'w2' }], undefined],
    ['already at the newest with new reactions here: sent again', 'm5', 'm5', [{ workspace_id: 'w1' }], 'm5'],
    ['behind: moves', 'm5', 'm4', [], 'm5'],
    ['no marker yet: moves', 'm5', undefined, [], 'm5'],
    ['the newest is not accepted yet: stays', OPTIMISTIC, 'm4', [], undefined],
    ['no messages: stays', undefined, undefined, [], undefined],
  ])('%s', (_, newest, bookmark, reactions, target) => {
    expect(readMarkerTarget(newest, bookmark, reactions, 'w1')).toBe(target);
  });
});

describe('updateReadMarker', () => {
  afterEach(() => vi.restoreAllMocks());

  function setUp() {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
    client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', bookmark: { message_id: 'm1' } }]);
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [{ message_id: 'm2' }, { message_id: 'm1' }], workspaceId: 'w1' });
    const unreadFetch = vi.fn(() => Promise.resolve([{ workspace_id: 'w2' }]));
    client.setQueryDefaults(['getUnreadWorkspaceMessages'], { queryFn: unreadFetch });
    client.setQueryDefaults(['getNewMessageReactions'], { queryFn: () => Promise.resolve([]) });
    client.setQueryData(queryKeys.getUnreadWorkspaceMessages(), [{ workspace_id: 'w1' }, { workspace_id: 'w2' }]);
    return { client, unreadFetch };
  }

  it('clears the unread entries at once, moves the marker, then refetches the lists', async () => {
    const { client, unreadFetch } = setUp();
    const bookmark = vi.spyOn(workspaceService, 'updateWorkspaceBookmark').mockResolvedValue({} as never);
    const update = updateReadMarker(client, 'w1');
    expect(client.getQueryData(queryKeys.getUnreadWorkspaceMessages())).toEqual([{ workspace_id: 'w2' }]);
    await update;
    expect(bookmark).toHaveBeenCalledWith('w1', 'm2');
    expect(unreadFetch).toHaveBeenCalledTimes(1);
    // A second call finds the marker at the newest message and sends nothing.
    await updateReadMarker(client, 'w1');
    expect(bookmark).toHaveBeenCalledTimes(1);
  });

  it('triggers while an update is on its way send no second one, also with new reactions waiting', async () => {
    const { client } = setUp();
    client.setQueryData(queryKeys.getNewMessageReactions(), [{ workspace_id: 'w1' }]);
    let accept!: () => void;
    const bookmark = vi.spyOn(workspaceService, 'updateWorkspaceBookmark').mockReturnValue(new Promise((resolve) => (accept = () => resolve({} as never))));
    const first = updateReadMarker(client, 'w1');
    expect(client.getQueryData(queryKeys.getNewMessageReactions())).toEqual([]);
    const others = [updateReadMarker(client, 'w1'), updateReadMarker(client, 'w1')];
    await vi.waitFor(() => expect(bookmark).toHaveBeenCalledTimes(1));
    accept();
    await Promise.all([first, ...others]);
    expect(bookmark).toHaveBeenCalledTimes(1);
  });

  it('a list load begun before the update was accepted does not make it go again; a later reaction does', async () => {
    const { client } = setUp();
    const bookmark = vi.spyOn(workspaceService, 'updateWorkspaceBookmark').mockResolvedValue({} as never);
    await updateReadMarker(client, 'w1');
    client.setQueryData<Workspace[]>(queryKeys.getWorkspaces(), [{ workspace_id: 'w1', bookmark: { message_id: 'm1' } }]);
    await updateReadMarker(client, 'w1');
    expect(bookmark).toHaveBeenCalledTimes(1);

    client.setQueryData(queryKeys.getNewMessageReactions(), [{ workspace_id: 'w1' }]);
    await updateReadMarker(client, 'w1');
    expect(bookmark).toHaveBeenCalledTimes(2);
  });

  it('a refused update keeps the local removal and refetches nothing', async () => {
    const { client, unreadFetch } = setUp();
    vi.spyOn(workspaceService, 'updateWorkspaceBookmark').mockRejectedValue(new Error('down'));
    await updateReadMarker(client, 'w1');
    expect(client.getQueryData(queryKeys.getUnreadWorkspaceMessages())).toEqual([{ workspace_id: 'w2' }]);
    expect(unreadFetch).not.toHaveBeenCalled();
  });
});
