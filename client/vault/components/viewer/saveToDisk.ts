// Saving vault files to disk: through the host's download commands in the desktop shell, through the
// browser's own download otherwise. Every save asks the service for a fresh content address.
import { notifications } from '@mantine/notifications';
import { desktopShell, inDesktopShell, invokeHostCommand, openExternal } from '../../../core/host/host';
import { trackException } from '../../../notifications/telemetry/telemetry';
import { vaultService } from '../../api/vaultService';
import { downloadNames, saveDialogName } from '../../fileNames';
import type { VaultFile } from '../../vaultRecords';
import { showVaultToast } from '../../vaultToasts';

const TOAST_MS = 3500;

export const DOWNLOAD_TEXTS = {
  saved: 'Attachment Saved',
  savedSeveral: 'Attachments Saved - Click to View',
  failed: 'An Error Occurred During Download',
} as const;

/** Asks the file's owning service for a fresh content address. */
export type FreshAddress = (file: VaultFile) => Promise<string>;

const vaultAddress: FreshAddress = (file) => vaultService.getVaultFileContents(String(file.file_id));

function openFolderAndCloseToasts(folder: Promise<string>): void {
  notifications.clean();
  void folder.then(openExternal).catch(() => undefined);
}

async function browserDownload(url: string, name: string): Promise<void> {
  // A cross-origin link would ignore the download name: fetch the bytes and save them under it.
  const response = await fetch(url);
  if (!response.ok) throw new Error(`download failed with ${response.status}`);
  const objectUrl = URL.createObjectURL(await response.blob());
  try {
    const link = document.createElement('a');
    link.href = objectUrl;
    link.download = name;
    link.click();
  } finally {
    setTimeout(() => URL.revokeObjectURL(objectUrl), 60_000);
  }
}

function reportFailure(error: unknown, command: string, files: VaultFile[]): void {
  trackException(error, { errorId: command, fileId: files.map((f) => String(f.file_id)).join(', ') });
  showVaultToast({ message: DOWNLOAD_TEXTS.failed, status: 'error', duration: TOAST_MS });
}

export interface SaveHooks {
  /** The command has started (after the Save dialog was answered). */
  onStart: () => void;
  /** The command has ended, whatever its outcome. */
  onEnd: () => void;
}

/** "Download" of one file: the Save dialog, then `download_file` to the chosen path. */
export async function saveOneFile(file: VaultFile, hooks: SaveHooks, freshAddress: FreshAddress = vaultAddress): Promise<void> {
  const name = saveDialogName(file.name ?? '');
  if (!inDesktopShell()) {
    hooks.onStart();
    try {
      await browserDownload(await freshAddress(file), name);
    } catch (error) {
      reportFailure(error, 'download_file', [file]);
    } finally {
      hooks.onEnd();
    }
    return;
  }
  const shell = desktopShell();
  const path = await shell.saveDialog({ defaultPath: name });
  if (!path) return;
  hooks.onStart();
  try {
    await invokeHostCommand('download_file', { url: await freshAddress(file), fileName: path });
  } catch (error) {
    hooks.onEnd();
    reportFailure(error, 'download_file', [file]);
    return;
  }
  hooks.onEnd();
  showVaultToast({
    title: DOWNLOAD_TEXTS.saved,
    status: 'info',
    duration: TOAST_MS,
    onClick: () => openFolderAndCloseToasts(shell.dirname(path)),
  });
}

/** "Download" of a selection: every file at once into the Downloads folder, under names made unique. */
export async function saveSeveralFiles(files: VaultFile[], hooks: SaveHooks, freshAddress: FreshAddress = vaultAddress): Promise<void> {
  const names = downloadNames(files.map((f) => f.name ?? ''));
  hooks.onStart();
  try {
    if (inDesktopShell()) {
      await Promise.all(
        files.map(async (file, i) => invokeHostCommand('download_files', { url: await freshAddress(file), fileName: names[i] })),
      );
    } else {
      await Promise.all(files.map(async (file, i) => browserDownload(await freshAddress(file), names[i])));
    }
  } catch (error) {
    hooks.onEnd();
    reportFailure(error, 'download_files', files);
    return;
  }
  hooks.onEnd();
  if (!inDesktopShell()) return;
  showVaultToast({
    title: DOWNLOAD_TEXTS.savedSeveral,
    status: 'info',
    duration: TOAST_MS,
    onClick: () => openFolderAndCloseToasts(desktopShell().downloadDir()),
  });
}
