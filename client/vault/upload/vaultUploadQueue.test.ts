import { notifications } from '@mantine/notifications';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../core/state/store/appStore';
import { fileFromPath } from './pathToFile';
import { addFilesToVaultQueue, addPathsToVaultQueue, clearVaultQueue, removeFromVaultQueue, vaultUploadQueue } from './vaultUploadQueue';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: () => Promise.resolve() }));

let toasts: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  toasts = vi.spyOn(notifications, 'show').mockReturnValue('toast');
});
afterEach(() => useAppStore.setState({ vaultFilesToUpload: [] }));

const read = (path: string) =>
  path.includes('secret') ? Promise.reject(new Error('403')) : Promise.resolve(new File(['%PDF-1.7'], path.slice(path.lastIndexOf('/') + 1)));

describe('the vault upload queue', () => {
  it('dropped paths are read and queued with the table type; unreadable ones are named in one toast', async () => {
    await addPathsToVaultQueue(['/home/me/tax.pdf', '/root/secret.pdf', '/home/me/photo.jpeg'], (p) => fileFromPath(p, read));
    expect(vaultUploadQueue().map((f) => [f.name, f.type])).toEqual([
      ['tax.pdf', 'application/pdf'],
      ['photo.jpeg', 'image/jpeg'],
    ]);
    expect(toasts).toHaveBeenCalledTimes(1);
    expect(toasts).toHaveBeenCalledWith(expect.objectContaining({ title: 'Files Not Added', message: 'These files could not be read: secret.pdf.' }));
  });

  it('a blocked file refuses the batch with the security toast; an empty file gets an error toast', () => {
    addFilesToVaultQueue([new File(['x'], 'a.pdf'), new File(['x'], 'setup.exe')]);
    expect(vaultUploadQueue()).toEqual([]);
    expect(toasts).toHaveBeenLastCalledWith(expect.objectContaining({ message: 'Attachment type not allowed for security reasons', color: 'blue', autoClose: 6000 }));
    addFilesToVaultQueue([new File([], 'empty.pdf'), new File(['x'], 'b.pdf')]);
    expect(vaultUploadQueue().map((f) => f.name)).toEqual(['b.pdf']);
    expect(toasts).toHaveBeenLastCalledWith(expect.objectContaining({ title: 'Empty Files Removed', color: 'red' }));
  });

  it('files leave one by one or all at once', () => {
    addFilesToVaultQueue([new File(['x'], 'a.pdf'), new File(['y'], 'b.pdf')]);
    removeFromVaultQueue(vaultUploadQueue()[0].id);
    expect(vaultUploadQueue().map((f) => f.name)).toEqual(['b.pdf']);
    clearVaultQueue();
    expect(vaultUploadQueue()).toEqual([]);
  });
});
