import { useEffect } from 'react';
import { listenToHost } from '../../core/host/host';
import { useAppStore } from '../../core/state/store/appStore';
import type { QueuedFile } from '../upload/queueIntake';
import { addPathsToVaultQueue } from '../upload/vaultUploadQueue';

/** The vault's upload queue. */
export function useVaultUploadQueue(): QueuedFile[] {
  return useAppStore((s) => s.vaultFilesToUpload) as QueuedFile[];
}

/** The upload percentage of a file by its correlation id, while its transfer runs. */
export function useUploadPercent(correlationId: string | undefined): number | undefined {
  return useAppStore((s) => (correlationId === undefined ? undefined : s.uploadsProgress[correlationId]?.percent));
}

/** While mounted (the Vault page), files dropped on the window join the upload queue. */
export function useVaultFileDrop(enabled = true): void {
  useEffect(() => {
    if (!enabled) return;
    return listenToHost('window://file-drop', (paths) => {
      if (Array.isArray(paths) && paths.length) void addPathsToVaultQueue(paths.filter((p) => typeof p === 'string'));
    });
  }, [enabled]);
}
