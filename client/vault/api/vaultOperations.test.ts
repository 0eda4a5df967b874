import { notifications } from '@mantine/notifications';
import { QueryClient } from '@tanstack/react-query';
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { prefetchMainData } from '../../core/state/mainDataPrefetch';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { deferred, fakeAdapter, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { applyMergeFiles } from '../vaultCache';
import { vaultHubHandlers } from '../vaultHubEvents';
import type { VaultFile, VaultList } from '../vaultRecords';
import { createVaultFolderOperations, runRegisteredMutation } from './folderOperations';
import { registerVaultOperations } from './registerVaultOperations';
import { VaultService } from './vaultService';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const CLIENT_ID = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';

function serverList(): VaultList {
  return [
    { category_id: 'f2', name: 'medical', file_count: '1', files: [{ file_id: 's3', name: 'x.png' }] },
    { category_id: 'f1', name: 'Taxes', file_count: 2, files: [
      { file_id: 's1', name: 'a.pdf', storage_key: 'k1' },
      { file_id: 's2', name: 'b.pdf', storage_key: 'k2' },
    ] },
  ];
}

function setUp(answer: (request: SeenRequest) => Answer | Promise<Answer> = () => ({ status: 200, data: {} })) {
  const { adapter, seen } = fakeAdapter((request) =>
    request.method === 'GET' && request.url === 'http://vault/files' ? { status: 200, data: serverList() } : answer(request),
  );
  const service = new VaultService('http://vault', 'http://storage', axios.create({ adapter }));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  registerVaultOperations(client, service);
  const operations = createVaultFolderOperations(client, service);
  const list = () => client.getQueryData<VaultList>(queryKeys.getVaultFiles()) ?? [];
  const requests = () => seen.filter((r) => !(r.method === 'GET' && r.url === 'http://vault/files')).map((r) => `${r.method} ${r.url}`);
  return { client, service, operations, seen, list, requests };
}

async function loaded(setup: ReturnType<typeof setUp>) {
  await setup.client.prefetchQuery({ queryKey: queryKeys.getVaultFiles() });
  return setup;
}

beforeEach(() => {
  vi.spyOn(notifications, 'show').mockReturnValue('toast');
});
afterEach(() => {
  useAppStore.setState({ selectedCategoryId: null, vaultCategoryViewMap: {} });
});

describe('vault service requests', () => {
  it('asks for the changes since a URL-encoded timestamp', async () => {
    const { service, seen } = setUp(() => ({ status: 200, data: { files: [], categories: [] } }));
    await service.getVaultFiles('2026-12-14T10:01:55+00:00');
    expect(seen[0]?.url).toBe('http://vault/files?last_pulled_at=2026-12-14T10%3A01%3A55%2B00%3A00');
  });

  it('sends the documented bodies', async () => {
    const { service, seen } = setUp();
    await service.deleteVaultFiles(['s1', 's2']);
    await service.moveVaultFiles(['s1'], 'f9');
    await service.createVaultCategories(['A', 'B']);
    await service.importWorkspaceFiles({ fileIds: ['w1'], workspaceId: 'ws/1', categoryId: 'f1' });
    expect(seen.map((r) => [r.method, r.url, r.body])).toEqual([
      ['DELETE', 'http://vault/files', { file_ids: ['s1', 's2'] }],
      ['PUT', 'http://vault/files/move', { file_ids: ['s1'], destination_category_id: 'f9' }],
      ['POST', 'http://vault/categories', { names: ['A', 'B'] }],
      ['POST', 'http://vault/files/from-workspace/ws%2F1/files', { category_id: 'f1', file_ids: ['w1'], new_description: '' }],
    ]);
    expect(service.uploadEndpoints('s1')).toEqual({
      uploadUrl: 'http://storage/files/s1/contents/',
      completeUrl: 'http://storage/files/s1/complete',
    });
  });

  it('sends nothing for a client-made id, an import without a workspace or an update without a name', async () => {
    const { service, seen } = setUp();
    await expect(service.getVaultFileThumbnail(CLIENT_ID, 'lg')).rejects.toThrow('Cannot make API request with optimistic file id.');
    await expect(service.deleteVaultFile({ fileId: CLIENT_ID.toUpperCase() })).rejects.toThrow();
    await expect(service.deleteVaultFiles(['s1', CLIENT_ID])).rejects.toThrow('Cannot make API request with optimistic file id.');
    await expect(service.moveVaultFiles([CLIENT_ID], 'f2')).rejects.toThrow('Cannot make API request with optimistic file id.');
    await expect(service.importWorkspaceFiles({ fileIds: ['w1'], workspaceId: '', categoryId: 'f1' })).resolves.toBeUndefined();
    await expect(service.updateVaultFile({ file_id: 's1', name: '' })).resolves.toBeUndefined();
    expect(seen).toHaveLength(0);
  });
});

describe('reading the vault list', () => {
  it('is prefetched at sign-in with the folder id in every file; readers get the folders sorted', async () => {
    const { client, list } = setUp();
    await prefetchMainData(client);
    await vi.waitFor(() => expect(list().map((f) => f.category_id)).toEqual(['f2', 'f1']));
    expect(list()[1]?.files.map((f) => f.category_id)).toEqual(['f1', 'f1']);
    const { sortFolders } = await import('../vaultList');
    expect(sortFolders(list()).map((f) => f.name)).toEqual(['medical', 'Taxes']);
  });
});

describe('folder operations', () => {
  it('rename: shown at once, and a fetch already on its way cannot bring the old name back', async () => {
    const gate = deferred<Answer>();
    const setup = await loaded(setUp(() => gate.promise));
    const { client, operations, list } = setup;
    const refetch = client.refetchQueries({ queryKey: queryKeys.getVaultFiles() });
    const renamed = operations.renameFolder({ categoryId: 'f1', name: 'Taxes 2026' });
    expect(list().find((f) => f.category_id === 'f1')?.name).toBe('Taxes 2026');
    gate.resolve({ status: 200, data: {} });
    await renamed;
    await refetch;
    expect(list().find((f) => f.category_id === 'f1')?.name).toBe('Taxes 2026');
  });

  it('rename: the old name comes back when the service refuses', async () => {
    const { operations, list } = await loaded(setUp(() => ({ status: 400, data: { message: 'taken' } })));
    await expect(operations.renameFolder({ categoryId: 'f1', name: 'Other' })).rejects.toBeDefined();
    expect(list().find((f) => f.category_id === 'f1')?.name).toBe('Taxes');
  });

  it('delete: the files go first (service ids only), then the folder; the view choice is forgotten', async () => {
    const setup = await loaded(setUp());
    setup.client.setQueryData<VaultList>(queryKeys.getVaultFiles(), (l) =>
      l?.map((f) => (f.category_id === 'f1' ? { ...f, files: [{ file_id: CLIENT_ID, category_id: 'f1' }, ...f.files] } : f)),
    );
    useAppStore.setState({ selectedCategoryId: 'f1', vaultCategoryViewMap: { f1: 'list', f2: 'grid' } });
    await setup.operations.deleteFolder({ categoryId: 'f1' });
    expect(setup.requests()).toEqual(['DELETE http://vault/files', 'DELETE http://vault/categories/f1']);
    expect(setup.seen.find((r) => r.method === 'DELETE')?.body).toEqual({ file_ids: ['s1', 's2'] });
    expect(setup.list().map((f) => f.category_id)).toEqual(['f2']);
    expect(useAppStore.getState().selectedCategoryId).toBeNull();
    expect(useAppStore.getState().vaultCategoryViewMap).toEqual({ f2: 'grid' });
  });

  it.each([
    // Files already deleted stay deleted.
    ['the folder delete', '/categories/', []],
    ['the delete of its files', 'http://vault/files', ['s3']],
  ])('delete: when %s is refused the list comes back, the folder reopens and keeps its view', async (_name, refused, files) => {
    const setup = await loaded(setUp(({ url }) => (url.includes(refused) ? { status: 500 } : { status: 200, data: {} })));
    useAppStore.setState({ selectedCategoryId: 'f2', vaultCategoryViewMap: { f2: 'list' } });
    await expect(setup.operations.deleteFolder({ categoryId: 'f2' })).rejects.toBeDefined();
    expect(setup.list().map((f) => f.category_id)).toEqual(['f2', 'f1']);
    expect(setup.list()[0]?.files.map((f) => f.file_id)).toEqual(files);
    expect(useAppStore.getState().selectedCategoryId).toBe('f2');
    expect(useAppStore.getState().vaultCategoryViewMap).toEqual({ f2: 'list' });
  });

  it.each([
    [200, ['f2', 'f1', 'f3']],
    [201, ['f2', 'f1']],
    [400, ['f2', 'f1']],
  ])('create: answered %i, the list then holds %j', async (status, folders) => {
    const setup = await loaded(setUp(() => ({ status, data: { category_id: 'f3', name: 'Pets', files: [] } })));
    await setup.operations.createFolder('Pets').catch(() => undefined);
    await setup.operations.createFolders(['Pets']).catch(() => undefined);
    expect(setup.list().map((f) => f.category_id)).toEqual(folders);
  });

  it('create: the new folder joins the list once', async () => {
    const setup = await loaded(setUp(() => ({ status: 200, data: { category_id: 'f3', name: 'Pets', files: [] } })));
    await setup.operations.createFolder('Pets');
    setup.client.setQueryData<VaultList>(queryKeys.getVaultFiles(), (l) => l);
    await setup.operations.createFolder('Pets');
    expect(setup.list().map((f) => f.category_id)).toEqual(['f2', 'f1', 'f3']);
  });

  it('move: records the usage event and invalidates every folder count', async () => {
    const setup = await loaded(setUp());
    setup.client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: 'f1' }), { count: 2 });
    await setup.operations.moveFiles(['s1', 's2'], 'f2');
    expect(recorded).toHaveBeenCalledWith('Vault File Viewer - Copied to Vault Folder', 'file_ids: s1, s2');
    expect(setup.client.getQueryState(queryKeys.getVaultCategoryFileCount({ categoryId: 'f1' }))?.isInvalidated).toBe(true);
  });

  it('move: pending files are left out of the request; a move of pending files only sends nothing and fails', async () => {
    const setup = await loaded(setUp());
    await setup.operations.moveFiles([CLIENT_ID, 's1'], 'f2');
    await expect(setup.operations.moveFiles([CLIENT_ID], 'f2')).rejects.toThrow('Cannot make API request with optimistic file id.');
    expect(setup.seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ file_ids: ['s1'], destination_category_id: 'f2' }]);
  });
});

describe('file mutations', () => {
  it('deleting one file lowers its folder count by one; a refusal restores the list', async () => {
    const setup = await loaded(setUp(() => ({ status: 500 })));
    const done = runRegisteredMutation(setup.client, mutationKeys.deleteVaultFile, { fileId: 's1', categoryId: 'f1', storageKey: 'k1' });
    expect(setup.list()[1]).toMatchObject({ file_count: 1, files: [{ file_id: 's2' }] });
    await expect(done).rejects.toBeDefined();
    expect(setup.list()[1]?.files.map((f) => f.file_id)).toEqual(['s1', 's2']);
  });

  it('deleting several files keeps the counts; a refusal restores the list', async () => {
    const setup = await loaded(setUp(() => ({ status: 500 })));
    const done = runRegisteredMutation(setup.client, mutationKeys.deleteVaultFiles, { fileIds: ['s1', 's3'], storageKeys: ['k1', 'k3'] });
    expect(setup.list().map((f) => [f.files.length, f.file_count])).toEqual([[0, '1'], [1, 2]]);
    await expect(done).rejects.toBeDefined();
    expect(setup.list().map((f) => f.files.length)).toEqual([1, 2]);
  });

  it('a details update is merged first and not rolled back', async () => {
    const setup = await loaded(setUp(() => ({ status: 500 })));
    const done = runRegisteredMutation(setup.client, mutationKeys.updateVaultFile, { file_id: 's1', category_id: 'f1', name: 'new.pdf', description: 'd' });
    await expect(done).rejects.toBeDefined();
    expect(setup.seen.find((r) => r.method === 'PUT')).toMatchObject({ url: 'http://vault/files/s1/metadata', body: { name: 'new.pdf', description: 'd' } });
    expect(setup.list()[1]?.files[0]).toMatchObject({ file_id: 's1', name: 'new.pdf' });
  });
});

describe('deleting pending files (client-made ids)', () => {
  const PENDING = { file_id: CLIENT_ID, correlation_id: CLIENT_ID, name: 'up.png', category_id: 'f1', status: { status_id: 4, description: 'Waiting for Contents' } };

  async function withPending(answer?: (request: SeenRequest) => Answer | Promise<Answer>) {
    const setup = await loaded(setUp(answer));
    setup.client.setQueryData<VaultList>(queryKeys.getVaultFiles(), (l) =>
      l?.map((f) => (f.category_id === 'f1' ? { ...f, files: [PENDING, ...f.files] } : f)),
    );
    const ids = () => setup.list().flatMap((f) => f.files.map((file) => file.file_id));
    const deletes = () => setup.seen.filter((r) => r.method === 'DELETE').map((r) => [r.url, r.body]);
    return { ...setup, ids, deletes };
  }

  it.each([
    ['a selection with service files', mutationKeys.deleteVaultFiles, { fileIds: [CLIENT_ID, 's1'] }, [['http://vault/files', { file_ids: ['s1'] }]], ['s3', 's2']],
    ['a selection of pending files only', mutationKeys.deleteVaultFiles, { fileIds: [CLIENT_ID] }, [], ['s3', 's1', 's2']],
    ['one pending file', mutationKeys.deleteVaultFile, { fileId: CLIENT_ID, categoryId: 'f1' }, [], ['s3', 's1', 's2']],
  ] as const)('%s: only service ids are sent, the pending entry leaves the list', async (_name, key, variables, sent, left) => {
    const setup = await withPending();
    await runRegisteredMutation(setup.client, key, variables);
    expect(setup.deletes()).toEqual(sent);
    expect(setup.ids()).toEqual(left);
  });

  it('the record the upload then creates stays out of the list and is deleted when its batch has finished', async () => {
    const setup = await withPending();
    const created = { file_id: 's9', correlation_id: CLIENT_ID, name: 'up.png', category_id: 'f1', storage_key: 'k9' };
    // The batch as the upload pipeline ends it: the created records replace their optimistic entries.
    const batch = deferred<void>();
    setup.client.setMutationDefaults(mutationKeys.createVaultFiles, {
      mutationFn: async () => {
        await batch.promise;
        return [created];
      },
      onSuccess: (records: VaultFile[]) => applyMergeFiles(setup.client, records, { replaceOptimisticFiles: true }),
    });
    const uploading = runRegisteredMutation(setup.client, mutationKeys.createVaultFiles, {});
    await runRegisteredMutation(setup.client, mutationKeys.deleteVaultFiles, { fileIds: [CLIENT_ID] });
    // The service announces the record before the batch is over.
    vaultHubHandlers(setup.client)['new-vault-file-processing']?.({ ...created, status: { status_id: 2, description: 'Processing' } });
    expect(setup.ids()).toEqual(['s3', 's1', 's2']);
    batch.resolve();
    await uploading;
    await vi.waitFor(() => expect(setup.deletes()).toEqual([['http://vault/files', { file_ids: ['s9'] }]]));
    expect(setup.ids()).toEqual(['s3', 's1', 's2']);
  });

  it('a refused delete restores the service files but not the discarded pending one', async () => {
    const setup = await withPending(() => ({ status: 500 }));
    await expect(runRegisteredMutation(setup.client, mutationKeys.deleteVaultFiles, { fileIds: [CLIENT_ID, 's1'] })).rejects.toBeDefined();
    expect(setup.ids()).toEqual(['s3', 's1', 's2']);
  });
});
