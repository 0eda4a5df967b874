import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import type { ShareRequest } from '../../core/state/store/filesSlice';
import { isClientMadeId } from '../../vault/fileIds';
import { queueItemsFor, shareEvent, shareInto } from './shareItems';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const picture = { file_id: 'f1', name: 'a.png', content_type: 'image/png', has_thumbnail: true, workspace_id: 'w1', file: new Blob(['local']) };
const pdf = { file_id: 'f2', name: 'b.pdf', content_type: 'application/pdf' };

afterEach(() => {
  useAppStore.setState({ filesToUpload: [], shareRequest: null, selectedWorkspaceId: null, workspaceTabIndex: 0, workspaceDetailsView: false });
  recorded.mockClear();
});

describe('shared items as queue items', () => {
  it('gives each file a new client-made id, its type and its source, and a cached picture its thumbnail', async () => {
    const client = new QueryClient();
    const thumbnail = new Blob(['lg']);
    client.setQueryData(queryKeys.getWorkspaceFileThumbnail({ workspaceId: 'w1', fileId: 'f1', size: 'lg' }), thumbnail);
    const items = await queueItemsFor(client, { kind: 'workspaceFiles', items: [picture, pdf], fromWorkspaceId: 'w1' });
    expect(items).toHaveLength(2);
    const [first, second] = items;
    expect(isClientMadeId(first.id as string)).toBe(true);
    expect(first.correlation_id).toBe(first.id);
    expect(second.id).not.toBe(first.id);
    expect(first).toMatchObject({ file_id: 'f1', type: 'image/png', isWorkspaceFile: true, blob: thumbnail });
    expect(first).not.toHaveProperty('file');
    expect(second).toMatchObject({ file_id: 'f2', type: 'application/pdf', isWorkspaceFile: true });
    expect(second).not.toHaveProperty('blob');
  });

  it('marks vault files as such, a picture whose thumbnail cannot be had going without one', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false, queryFn: () => Promise.reject(new Error('offline')) } } });
    const [item] = await queueItemsFor(client, { kind: 'vaultFiles', items: [{ ...picture, workspace_id: undefined }] });
    expect(item).toMatchObject({ isVaultFile: true, type: 'image/png' });
    expect(item).not.toHaveProperty('blob');
    expect(item).not.toHaveProperty('isWorkspaceFile');
  });

  it.each<[ShareRequest['kind'], string | undefined]>([
    ['workspaceFiles', 'Workspace File Viewer - Copied to another Workspace'],
    ['vaultFiles', 'Vault File Viewer - Copied to Workspace'],
    ['note', undefined],
    ['password', undefined],
  ])('a share of %s records %s', (kind, action) => {
    const event = shareEvent({ kind, items: [{ file_id: 'f1' }, { file_id: 'f2' }] });
    expect(event?.action).toBe(action);
    if (event) expect(event.value).toBe('file_ids: f1, f2');
  });
});

describe('sharing into a conversation', () => {
  it('replaces the queue with the items and opens the target on its tab', async () => {
    const client = new QueryClient();
    useAppStore.setState({ filesToUpload: [{ name: 'queued before' }], workspaceDetailsView: true, shareRequest: { kind: 'note', items: [] } });
    const note = { note_id: 'n1', name: 'Plans' };
    await shareInto(client, { kind: 'note', items: [note] }, { workspace_id: 'g1', is_direct: false }, true);
    const store = useAppStore.getState();
    expect(store.filesToUpload).toEqual([note]);
    expect(store.selectedWorkspaceId).toBe('g1');
    expect(store.workspaceTabIndex).toBe(1);
    expect(store.projectWorkspaceId).toBe('g1');
    expect(store.workspaceDetailsView).toBe(false);
    expect(store.shareRequest).toBeNull();
    expect(recorded).not.toHaveBeenCalled();
  });
});
