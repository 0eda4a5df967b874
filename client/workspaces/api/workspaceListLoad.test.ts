import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import type { Workspace, WorkspaceMessages } from '../workspaceRecords';
import { registerWorkspaceOperations } from './registerWorkspaceOperations';
import { workspaceService } from './workspaceService';

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  registerWorkspaceOperations(client);
  return client;
}

const cachedList: Workspace[] = [{ workspace_id: 'w1', name: 'Old' }, { workspace_id: 'w2', name: 'Being deleted' }];
const fetchedList: Workspace[] = [{ workspace_id: 'w1', name: 'Fresh' }];

afterEach(() => vi.useRealTimers());

describe('the workspace list load', () => {
  it('while a deletion is pending, answers the cached list and does not overwrite it', async () => {
    const client = setUp();
    client.setQueryData(queryKeys.getWorkspaces(), cachedList);
    let finishDeletion!: () => void;
    vi.spyOn(workspaceService, 'deleteWorkspace').mockReturnValue(new Promise((resolve) => (finishDeletion = () => resolve({} as never))));
    let answerList!: (list: Workspace[]) => void;
    const fetch = vi.spyOn(workspaceService, 'getWorkspaces').mockReturnValue(new Promise((resolve) => (answerList = resolve)));

    const deletion = client.getMutationCache().build(client, { mutationKey: mutationKeys.deleteWorksapce }).execute({ workspaceId: 'w2' });
    await vi.waitFor(() => expect(client.isMutating()).toBe(1));
    await client.refetchQueries({ queryKey: queryKeys.getWorkspaces() });
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(client.getQueryData(queryKeys.getWorkspaces())).toEqual(cachedList);

    // The fetch answers while the deletion still runs: the list stays.
    answerList(fetchedList);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(client.getQueryData(queryKeys.getWorkspaces())).toEqual(cachedList);
    finishDeletion();
    await deletion;
  });

  it('brings the messages of workspaces whose newest message is not cached: a delta when some are, all otherwise', async () => {
    const client = setUp();
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w1' }), { messages: [{ message_id: 'a' }], workspaceId: 'w1' });
    client.setQueryData(queryKeys.getWorkspaceMessages({ workspaceId: 'w3' }), { messages: [{ message_id: 'c' }], workspaceId: 'w3' });
    vi.spyOn(workspaceService, 'getWorkspaces').mockResolvedValue([
      { workspace_id: 'w1', last_message: { message_id: 'b' } },
      { workspace_id: 'w2', last_message: { message_id: 'x' } },
      { workspace_id: 'w3', last_message: { message_id: 'c' } },
      { workspace_id: 'w4' },
    ]);
    const delta = vi.spyOn(workspaceService, 'getWorkspaceMessagesDelta').mockResolvedValue({ messages: [{ message_id: 'b', date_sent: '2' }] });
    const all = vi.spyOn(workspaceService, 'getAllMessagesForWorkspace').mockResolvedValue({ messages: [{ message_id: 'x' }] });

    await client.fetchQuery({ queryKey: queryKeys.getWorkspaces() });
    const messages = (workspaceId: string) => client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId }))?.messages.map((m) => m.message_id);
    await vi.waitFor(() => expect(messages('w2')).toEqual(['x']));
    await vi.waitFor(() => expect(messages('w1')).toEqual(['b', 'a']));
    expect(delta.mock.calls.map((c) => c[0])).toEqual(['w1']);
    expect(delta.mock.calls[0][1]).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
    expect(all.mock.calls.map((c) => c[0])).toEqual(['w2']);
    expect(messages('w3')).toEqual(['c']);
    expect(messages('w4')).toEqual([]);
  });

  it('a failed load leaves the cached list', async () => {
    const client = setUp();
    client.setQueryData(queryKeys.getWorkspaces(), cachedList);
    vi.spyOn(workspaceService, 'getWorkspaces').mockRejectedValue(new Error('down'));
    await client.refetchQueries({ queryKey: queryKeys.getWorkspaces() });
    expect(client.getQueryData(queryKeys.getWorkspaces())).toEqual(cachedList);
  });
});
