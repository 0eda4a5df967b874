import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { registerDefaultOperations } from './defaultOperations';
import { prefetchMainData } from './mainDataPrefetch';
import { queryKeys } from './queryKeys';

const workspaces = [
  { workspace_id: 1, name: 'Family', hidden: false, additional_users: [{ user_id: 'u2' }], messages: [{ message_id: 'm1' }] },
  { workspace_id: 2, name: 'Hidden', hidden: true, additional_users: [], messages: [] },
  { workspace_id: 3, name: 'Quiet', additional_users: [], messages: [] },
];
const files = [
  { file_id: 'f1', workspace_id: 1 },
  { file_id: 'f2', workspace_id: 2 },
  { file_id: 'f3', workspace_id: 1 },
];

describe('main-data prefetch', () => {
  it('splits the workspaces and gives every visible one its messages, members and files', async () => {
    const client = new QueryClient();
    registerDefaultOperations(client, {
      getWorkspacesWithAllMessages: () => Promise.resolve(workspaces),
      getAllWorkspaceFiles: () => Promise.resolve(files),
    });

    await prefetchMainData(client);

    expect(client.getQueryData(queryKeys.getWorkspaces())).toEqual([
      { workspace_id: 1, name: 'Family', hidden: false },
      { workspace_id: 3, name: 'Quiet' },
    ]);
    expect(client.getQueryData(queryKeys.getWorkspaceMessages({ workspaceId: '1' }))).toEqual({
      messages: [{ message_id: 'm1' }],
      workspaceId: '1',
    });
    expect(client.getQueryData(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: '1' }))).toEqual([{ user_id: 'u2' }]);
    expect(client.getQueryData(queryKeys.getWorkspaceFiles({ workspaceId: '1' }))).toEqual([files[0], files[2]]);
    expect(client.getQueryData(queryKeys.getWorkspaceFiles({ workspaceId: '3' }))).toEqual([]);
    expect(client.getQueryData(queryKeys.getWorkspaceFiles({ workspaceId: '2' }))).toBeUndefined();
    expect(client.getQueryCache().find({ queryKey: queryKeys.getWorkspacesWithAllMessages() })).toBeUndefined();
    expect(client.getQueryCache().find({ queryKey: queryKeys.getAllWorkspaceFiles() })).toBeUndefined();
  });

  it('does not undo a list written while it was on its way, but has that list loaded again', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    let answer: (list: unknown) => void = () => undefined;
    const group = { workspace_id: 4, name: 'News' };
    let listLoads = 0;
    registerDefaultOperations(client, {
      getWorkspacesWithAllMessages: () => new Promise((resolve) => (answer = resolve)),
      getAllWorkspaceFiles: () => Promise.resolve([]),
    });
    client.setQueryDefaults(queryKeys.getWorkspaces(), {
      queryFn: () => {
        listLoads += 1;
        return Promise.resolve([group, { workspace_id: 1, name: 'Family' }]);
      },
    });

    const prefetch = prefetchMainData(client);
    await new Promise((resolve) => setTimeout(resolve, 0));
    client.setQueryData(queryKeys.getWorkspaces(), [group]);
    answer(workspaces);
    await prefetch;
    await new Promise((resolve) => setTimeout(resolve, 0));

    expect(listLoads).toBe(1);
    expect(client.getQueryData(queryKeys.getWorkspaces())).toEqual([group, { workspace_id: 1, name: 'Family' }]);
    expect(client.getQueryData(queryKeys.getWorkspaceMessages({ workspaceId: '1' }))).toEqual({ messages: [{ message_id: 'm1' }], workspaceId: '1' });
  });

  it('leaves the keys of a failed step empty', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    registerDefaultOperations(client, {
      getVaultFiles: () => Promise.reject(new Error('down')),
      getWorkspacesWithAllMessages: () => Promise.reject(new Error('down')),
      getAllWorkspaceFiles: () => Promise.resolve(files),
    });

    await prefetchMainData(client);

    expect(client.getQueryData(queryKeys.getVaultFiles())).toBeUndefined();
    expect(client.getQueryData(queryKeys.getWorkspaces())).toBeUndefined();
    expect(client.getQueryData(queryKeys.getWorkspaceFiles({ workspaceId: '1' }))).toBeUndefined();
  });
});
