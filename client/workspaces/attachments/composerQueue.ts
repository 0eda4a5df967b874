// The ways items get into a composer's queue: "Browse Files", a drop, a paste and "Add from Vault".
import type { QueryClient } from '@tanstack/react-query';
import { desktopShell, inDesktopShell, pickFiles } from '../../core/host/host';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { appendToQueue, screenFiles, type QueuedFile } from '../../vault/upload/queueIntake';
import { browserFileSource, isPictureType, type UploadSource } from '../../vault/upload/uploadSource';
import { showIntakeToasts, sourcesFromPaths, withPreviews } from '../../vault/upload/vaultUploadQueue';
import { THUMBNAIL_SIZE } from '../../vault/vaultCache';
import { mediaTypeOf, type VaultFile } from '../../vault/vaultRecords';
import { removeQueueItem, storedFileItem, type QueueItem } from './queueItems';

export function composerQueue(): QueueItem[] {
  return useAppStore.getState().filesToUpload as QueueItem[];
}

function setQueue(queue: QueueItem[]): void {
  useAppStore.getState().setFilesToUpload(queue);
}

/** Appends to the queue as it is then, recording the over-limit event; nothing is refused for the count. */
function appendItems(items: readonly QueueItem[]): void {
  const result = appendToQueue(composerQueue() as QueuedFile[], items as QueuedFile[]);
  if (result.overLimit) void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_FILE_UPLOAD_LIMIT_REACHED, `files: ${result.queue.length}`);
  setQueue(result.queue);
}

/** A batch checked by name, type and size (a blocked extension refuses it whole), then queued. */
export async function addSourcesToComposerQueue(sources: readonly (UploadSource | null | undefined)[]): Promise<void> {
  const screened = screenFiles(sources);
  showIntakeToasts(screened);
  if (screened.refused || !screened.kept.length) return;
  appendItems(await withPreviews(screened.kept));
}

/** Dropped in a plain browser, pasted, or chosen in the file input. */
export function addFilesToComposerQueue(files: readonly (File | null | undefined)[]): Promise<void> {
  return addSourcesToComposerQueue(files.map((file) => file && browserFileSource(file)));
}

/** Paths dropped on the window or chosen in the host's open dialog. */
export async function addPathsToComposerQueue(paths: readonly string[], open?: (path: string) => Promise<UploadSource>): Promise<void> {
  const sources = await sourcesFromPaths(paths, open);
  if (sources?.length) await addSourcesToComposerQueue(sources);
}

/** "Browse Files": the host's open dialog for several files, with no type filter (a file input elsewhere). */
export async function browseComposerFiles(): Promise<void> {
  if (!inDesktopShell()) {
    await addFilesToComposerQueue(await pickFiles({ multiple: true }));
    return;
  }
  const shell = desktopShell();
  const chosen = await shell.openDialog({ defaultPath: await shell.desktopDir(), multiple: true });
  if (chosen === null) return;
  await addPathsToComposerQueue(Array.isArray(chosen) ? chosen : [chosen]);
}

/** "Add from Vault": the chosen vault files as items that travel by id, pictures with their cached thumbnail. */
export function addVaultFilesToComposerQueue(client: QueryClient, files: readonly VaultFile[]): void {
  const items = files.map((file) => {
    const picture = isPictureType(mediaTypeOf(file) ?? '');
    const thumbnail = picture ? client.getQueryData(queryKeys.getVaultFileThumbnail({ fileId: String(file.file_id), size: THUMBNAIL_SIZE })) : undefined;
    return storedFileItem(file, 'vault', thumbnail);
  });
  if (items.length) appendItems(items);
}

export function removeFromComposerQueue(item: QueueItem): void {
  setQueue(removeQueueItem(composerQueue(), item));
}
