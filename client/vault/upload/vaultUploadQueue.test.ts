import { notifications } from '@mantine/notifications';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../core/state/store/appStore';
import { sourceFromPath } from './pathToFile';
import { PREVIEW_LIMIT, type UploadSource } from './uploadSource';
import { addFilesToVaultQueue, addPathsToVaultQueue, clearVaultQueue, removeFromVaultQueue, vaultUploadQueue } from './vaultUploadQueue';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));

let toasts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  toasts = vi.spyOn(notifications, 'show').mockReturnValue('toast');
});
afterEach(() => useAppStore.setState({ vaultFilesToUpload: [] }));

/** Host files by path: the look-ups and the slices read are counted. */
function hostFiles(sizes: Record<string, number>) {
  const lookUps: string[] = [];
  const reads: [string, number, number][] = [];
  const open = (path: string): Promise<UploadSource> => {
    lookUps.push(path);
    const size = sizes[path];
    if (size === undefined) return Promise.reject(new Error('403'));
    const slice = (start: number, end: number) => {
      reads.push([path, start, end]);
      return Promise.resolve(new Blob([new Uint8Array(end - start)]));
    };
    return Promise.resolve({ name: path, size, type: 'application/octet-stream', slice });
  };
  return { lookUps, reads, open: (path: string) => sourceFromPath(path, open) };
}

describe('the vault upload queue', () => {
  it('dropped paths are looked up and queued with the table type; unreadable ones are named in one toast', async () => {
    const host = hostFiles({ '/home/me/tax.pdf': 10, '/home/me/photo.jpeg': 20 });
    await addPathsToVaultQueue(['/home/me/tax.pdf', '/root/secret.pdf', '/home/me/photo.jpeg'], host.open);
    expect(vaultUploadQueue().map((f) => [f.name, f.type, f.size])).toEqual([
      ['tax.pdf', 'application/pdf', 10],
      ['photo.jpeg', 'image/jpeg', 20],
    ]);
    expect(toasts).toHaveBeenCalledTimes(1);
    expect(toasts).toHaveBeenCalledWith(expect.objectContaining({ title: 'Files Not Added', message: 'These files could not be read: secret.pdf.' }));
  });

  it('a blocked name refuses the dropped batch before any file is looked up or read', async () => {
    const host = hostFiles({ '/d/a.pdf': 10, '/d/setup.exe': 10 });
    await addPathsToVaultQueue(['/d/a.pdf', '/d/setup.exe'], host.open);
    expect(vaultUploadQueue()).toEqual([]);
    expect([host.lookUps, host.reads]).toEqual([[], []]);
    expect(toasts).toHaveBeenLastCalledWith(expect.objectContaining({ message: 'Attachment type not allowed for security reasons' }));
  });

  it('only pictures up to the preview limit are read, whole, for their preview; nothing else is read', async () => {
    const host = hostFiles({ '/d/photo.png': 300, '/d/huge.png': PREVIEW_LIMIT + 1, '/d/movie.mp4': 5 * PREVIEW_LIMIT });
    await addPathsToVaultQueue(['/d/photo.png', '/d/huge.png', '/d/movie.mp4'], host.open);
    expect(host.reads).toEqual([['/d/photo.png', 0, 300]]);
    const queue = vaultUploadQueue();
    expect(queue.map((f) => [f.name, f.preview?.size])).toEqual([
      ['photo.png', 300],
      ['huge.png', undefined],
      ['movie.mp4', undefined],
    ]);
  });

  it('a blocked file refuses the batch with the security toast; an empty file gets an error toast', async () => {
    await addFilesToVaultQueue([new File(['x'], 'a.pdf'), new File(['x'], 'setup.exe')]);
    expect(vaultUploadQueue()).toEqual([]);
    expect(toasts).toHaveBeenLastCalledWith(expect.objectContaining({ message: 'Attachment type not allowed for security reasons', color: 'blue', autoClose: 6000 }));
    await addFilesToVaultQueue([new File([], 'empty.pdf'), new File(['x'], 'b.pdf')]);
    expect(vaultUploadQueue().map((f) => f.name)).toEqual(['b.pdf']);
    expect(toasts).toHaveBeenLastCalledWith(expect.objectContaining({ title: 'Empty Files Removed', color: 'red' }));
  });

  it('files leave one by one or all at once', async () => {
    await addFilesToVaultQueue([new File(['x'], 'a.pdf'), new File(['y'], 'b.pdf')]);
    removeFromVaultQueue(vaultUploadQueue()[0].id);
    expect(vaultUploadQueue().map((f) => f.name)).toEqual(['b.pdf']);
    clearVaultQueue();
    expect(vaultUploadQueue()).toEqual([]);
  });
});
