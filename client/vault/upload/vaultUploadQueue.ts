// The vault's upload queue (`vaultFilesToUpload`) and the ways files get into it.
import { desktopShell, inDesktopShell, pickFiles } from '../../core/host/host';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { showVaultToast, VAULT_TEXTS } from '../vaultToasts';
import { fileFromPath, fileNameFromPath } from './pathToFile';
import { intakeFiles, type IntakeResult, type QueuedFile } from './queueIntake';

export const PICKER_OVERLAY_MS = 1200;

export function vaultUploadQueue(): QueuedFile[] {
  return useAppStore.getState().vaultFilesToUpload as QueuedFile[];
}

/** The toasts of a queue intake (the vault's and a composer's). */
export function showIntakeToasts(result: IntakeResult): void {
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

export function addFilesToVaultQueue(files: readonly (File | null | undefined)[]): void {
  const current = vaultUploadQueue();
  const result = intakeFiles(current, files);
  showIntakeToasts(result);
  if (result.refused || result.queue === current) return;
  if (result.overLimit) {
    void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FILE_UPLOAD_LIMIT_REACHED, `files: ${result.queue.length}`);
  }
  useAppStore.getState().setVaultFilesToUpload(result.queue);
}

export function removeFromVaultQueue(id: string): void {
  useAppStore.getState().setVaultFilesToUpload(vaultUploadQueue().filter((f) => f.id !== id));
}

export function clearVaultQueue(): void {
  if (vaultUploadQueue().length) useAppStore.getState().setVaultFilesToUpload([]);
}

/** Dropped or picked paths: each read through the local-file URL; unreadable ones are named in a toast. */
export async function addPathsToVaultQueue(paths: readonly string[], read: (path: string) => Promise<File> = (p) => fileFromPath(p)): Promise<void> {
  const outcomes = await Promise.allSettled(paths.map((path) => read(path)));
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
  const files = outcomes.flatMap((o) => (o.status === 'fulfilled' ? [o.value] : []));
  if (files.length) addFilesToVaultQueue(files);
}

/** "Upload Files": the open dialog at the Desktop folder (a file input outside the desktop shell). */
export async function pickVaultFiles(): Promise<void> {
  const store = useAppStore.getState();
  store.setGlobalLoadingSpinnerVisible(true);
  setTimeout(() => useAppStore.getState().setGlobalLoadingSpinnerVisible(false), PICKER_OVERLAY_MS);
  if (!inDesktopShell()) {
    addFilesToVaultQueue(await pickFiles({ multiple: true }));
    return;
  }
  const shell = desktopShell();
  const chosen = await shell.openDialog({ defaultPath: await shell.desktopDir(), multiple: true });
  if (chosen === null) return;
  await addPathsToVaultQueue(Array.isArray(chosen) ? chosen : [chosen]);
}
