// The vault's upload queue (`vaultFilesToUpload`) and the ways files get into it.
import { desktopShell, inDesktopShell, pickFiles } from '../../core/host/host';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { showVaultToast, VAULT_TEXTS } from '../vaultToasts';
import { fileNameFromPath, sourceFromPath } from './pathToFile';
import { appendToQueue, refusesBatch, screenFiles, type QueuedFile, type ScreenResult } from './queueIntake';
import { browserFileSource, previewBytes, type UploadSource } from './uploadSource';

export const PICKER_OVERLAY_MS = 1200;

export function vaultUploadQueue(): QueuedFile[] {
  return useAppStore.getState().vaultFilesToUpload as QueuedFile[];
}

/** The toasts of a queue intake (the vault's and a composer's). */
export function showIntakeToasts(result: Omit<ScreenResult, 'kept'>): void {
  if (result.refused) {
    showVaultToast({ message: VAULT_TEXTS.blockedExtension, status: 'info', duration: 6000, closable: true });
    return;
  }
  if (result.droppedUnsupported) {
    showVaultToast({ title: VAULT_TEXTS.heicTitle, message: VAULT_TEXTS.heicMessage, status: 'info', duration: 6000, closable: true });
  }
  if (result.droppedEmpty.length) {
    showVaultToast({
      title: VAULT_TEXTS.emptyFilesTitle,
      message: VAULT_TEXTS.emptyFilesMessage(result.droppedEmpty),
      status: 'error',
      duration: 6000,
      closable: true,
    });
  }
}

/** Pictures get their preview bytes; a picture that cannot be read is queued without one. */
export async function withPreviews(files: QueuedFile[]): Promise<QueuedFile[]> {
  return Promise.all(
    files.map(async (file) => {
      const preview = await previewBytes(file.source, file.type).catch(() => undefined);
      return preview ? { ...file, preview } : file;
    }),
  );
}

/** Checks a batch (names, types and sizes only), then queues what passes after the queue as it is then. */
export async function addSourcesToVaultQueue(sources: readonly (UploadSource | null | undefined)[]): Promise<void> {
  const screened = screenFiles(sources);
  showIntakeToasts(screened);
  if (screened.refused || !screened.kept.length) return;
  const kept = await withPreviews(screened.kept);
  const result = appendToQueue(vaultUploadQueue(), kept);
  if (result.overLimit) {
    void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FILE_UPLOAD_LIMIT_REACHED, `files: ${result.queue.length}`);
  }
  useAppStore.getState().setVaultFilesToUpload(result.queue);
}

export function addFilesToVaultQueue(files: readonly (File | null | undefined)[]): Promise<void> {
  return addSourcesToVaultQueue(files.map((file) => file && browserFileSource(file)));
}

export function removeFromVaultQueue(id: string): void {
  useAppStore.getState().setVaultFilesToUpload(vaultUploadQueue().filter((f) => f.id !== id));
}

export function clearVaultQueue(): void {
  if (vaultUploadQueue().length) useAppStore.getState().setVaultFilesToUpload([]);
}

/**
 * Dropped or picked paths as files: a batch with a blocked name is refused (null) before anything is
 * looked up; the others are opened through the local-file URL (size and type only) and unreadable
 * ones named in a toast.
 */
export async function sourcesFromPaths(
  paths: readonly string[],
  open: (path: string) => Promise<UploadSource> = (path) => sourceFromPath(path),
): Promise<UploadSource[] | null> {
  if (refusesBatch(paths.map(fileNameFromPath))) {
    showIntakeToasts({ refused: true, droppedUnsupported: false, droppedEmpty: [] });
    return null;
  }
  const outcomes = await Promise.allSettled(paths.map((path) => open(path)));
  const unreadable = paths.filter((_, i) => outcomes[i]?.status === 'rejected').map(fileNameFromPath);
  if (unreadable.length) {
    showVaultToast({
      title: VAULT_TEXTS.unreadableFilesTitle,
      message: VAULT_TEXTS.unreadableFilesMessage(unreadable),
      status: 'error',
      duration: 6000,
      closable: true,
    });
  }
  return outcomes.flatMap((o) => (o.status === 'fulfilled' ? [o.value] : []));
}

export async function addPathsToVaultQueue(
  paths: readonly string[],
  open: (path: string) => Promise<UploadSource> = (path) => sourceFromPath(path),
): Promise<void> {
  const sources = await sourcesFromPaths(paths, open);
  if (sources?.length) await addSourcesToVaultQueue(sources);
}

/** "Upload Files": the open dialog at the Desktop folder (a file input outside the desktop shell). */
export async function pickVaultFiles(): Promise<void> {
  const store = useAppStore.getState();
  store.setGlobalLoadingSpinnerVisible(true);
  setTimeout(() => useAppStore.getState().setGlobalLoadingSpinnerVisible(false), PICKER_OVERLAY_MS);
  if (!inDesktopShell()) {
    await addFilesToVaultQueue(await pickFiles({ multiple: true }));
    return;
  }
  const shell = desktopShell();
  const chosen = await shell.openDialog({ defaultPath: await shell.desktopDir(), multiple: true });
  if (chosen === null) return;
  await addPathsToVaultQueue(Array.isArray(chosen) ? chosen : [chosen]);
}
