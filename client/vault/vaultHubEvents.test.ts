import { notifications } from '@mantine/notifications';
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { vaultHubHandlers } from './vaultHubEvents';
import type { VaultList } from './vaultRecords';

function setUp() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  const counts = vi.fn((categoryId: string) => Promise.resolve({ count: categoryId.length }));
  const fullFetch = vi.fn((): Promise<VaultList> => Promise.resolve([]));
  client.setQueryDefaults(['getVaultCategoryFileCount'], {
    queryFn: ({ queryKey }) => counts((queryKey[1] as { categoryId: string }).categoryId),
  });
  client.setQueryDefaults(['getVaultFiles'], { queryFn: fullFetch });
  client.setQueryData<VaultList>(queryKeys.getVaultFiles(), [
    { category_id: 'f1', name: 'Taxes', file_count: 2, files: [
      { file_id: 's1', category_id: 'f1', name: 'a.pdf' },
      { file_id: 's2', category_id: 'f1', name: 'b.pdf' },
    ] },
    { category_id: 'f2', name: 'Medical', file_count: 1, files: [{ file_id: 's3', category_id: 'f2' }] },
  ]);
  for (const categoryId of ['f1', 'f2']) client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId }), { count: 0 });
  const handlers = vaultHubHandlers(client);
  const fire = (event: string, payload: unknown) => handlers[event]?.(payload);
  const list = () => client.getQueryData<VaultList>(queryKeys.getVaultFiles()) ?? [];
  return { client, fire, list, counts, fullFetch };
}

let toasts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  toasts = vi.spyOn(notifications, 'show').mockReturnValue('toast');
});
afterEach(() => {
  useAppStore.setState({ selectedCategoryId: null, multiSelectedFiles: [] });
});

describe('vault hub events', () => {
  it('folders: added once, renamed, and removed with the open folder closed', () => {
    const { fire, list } = setUp();
    fire('new-vault-category', { category_id: 'f3', name: 'Pets', file_count: 4 });
    fire('new-vault-categories', [{ category_id: 'f3', name: 'Pets' }, { category_id: 'f4', name: 'Travel' }]);
    fire('vault-category-renamed', { category_id: 'f1', name: 'Taxes 2026' });
    useAppStore.setState({ selectedCategoryId: 'f2' });
    fire('vault-category-removed', { category_id: 'f2' });
    expect(list().map((f) => [f.category_id, f.name, f.file_count])).toEqual([
      ['f1', 'Taxes 2026', 2],
      ['f3', 'Pets', 0],
      ['f4', 'Travel', 0],
    ]);
    expect(useAppStore.getState().selectedCategoryId).toBeNull();
  });

  it('a quarantined file shows the threat toast and is merged; its count is refetched', async () => {
    const { fire, list, counts } = setUp();
    fire('new-vault-file-quarantined', {
      file_id: 's1', category_id: 'f1', name: 'a.pdf', content_type: 'Quarantined',
      status: { status_id: 3, description: 'Quarantined' },
    });
    expect(toasts).toHaveBeenCalledWith(expect.objectContaining({
      title: 'Potential Threat Blocked by Real Time Threat Protection',
      color: 'red',
      autoClose: 6000,
      withCloseButton: true,
    }));
    expect(list()[0]?.files[0]?.status?.description).toBe('Quarantined');
    await vi.waitFor(() => expect(counts).toHaveBeenCalledWith('f1'));
  });

  it('an available picture refreshes its thumbnail', async () => {
    const { client, fire } = setUp();
    const thumbnail = queryKeys.getVaultFileThumbnail({ fileId: 's2', size: 'lg' });
    client.setQueryData(thumbnail, new Blob(['old']));
    fire('new-vault-file-available', { file_id: 's2', category_id: 'f1', has_thumbnail: true, status: { status_id: 4, description: 'Available' } });
    await vi.waitFor(() => expect(client.getQueryState(thumbnail)?.isInvalidated).toBe(true));
    expect(toasts).not.toHaveBeenCalled();
  });

  it('changes nothing for a folder that is not listed, or a payload without ids', () => {
    const { fire, list } = setUp();
    const before = list();
    fire('new-vault-file-available', { file_id: 'x', category_id: 'elsewhere' });
    fire('vault-file-removed', { file_id: 's1' });
    fire('new-vault-file-processing', null);
    fire('vault-files-removed', { files: 'nope' });
    expect(list()).toBe(before);
  });

  it('one removal refetches its folder count and deselects the file; several refetch each folder once', async () => {
    const { fire, list, counts } = setUp();
    useAppStore.setState({ multiSelectedFiles: [{ file_id: 's1' }, { file_id: 's3' }] });
    fire('vault-file-removed', { category_id: 'f1', file_id: 's1', storage_key: 'k1' });
    expect(list()[0]?.files.map((f) => f.file_id)).toEqual(['s2']);
    expect(list()[0]?.file_count).toBe(1);
    expect(useAppStore.getState().multiSelectedFiles).toEqual([{ file_id: 's3' }]);
    await vi.waitFor(() => expect(counts).toHaveBeenCalledTimes(1));

    fire('vault-files-removed', { files: [
      { category_id: 'f1', file_id: 's2', storage_key: 'k2' },
      { category_id: 'f2', file_id: 's3', storage_key: 'k3' },
      { category_id: 'f1', file_id: 'gone', storage_key: 'k4' },
    ] });
    expect(list().map((f) => f.files.length)).toEqual([0, 0]);
    await vi.waitFor(() => expect(counts).toHaveBeenCalledTimes(3));
    expect(counts.mock.calls.slice(1).map(([id]) => id).sort()).toEqual(['f1', 'f2']);
  });

  it('a move refetches the whole list', async () => {
    const { fire, fullFetch } = setUp();
    fire('vault-files-moved', { file_ids: ['s1'] });
    await vi.waitFor(() => expect(fullFetch).toHaveBeenCalledTimes(1));
  });

  it('imported files are merged into their folders', () => {
    const { fire, list } = setUp();
    fire('new-vault-files-imported-from-workspace', [
      { file_id: 'w1', category_id: 'f2', name: 'x.png' },
      { file_id: 'w2', category_id: 'f1', name: 'y.png' },
    ]);
    expect(list().map((f) => f.files.map((x) => x.file_id))).toEqual([['w2', 's1', 's2'], ['w1', 's3']]);
  });
});
