// The vault list's cache operations applied to the query cache, with their effects on the count
// queries, the selection and the thumbnails. Every change to the cached list goes through here.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import {
  addFolders,
  mergeFiles,
  removeFile,
  removeFolder,
  renameFolder,
  type MergeOptions,
} from './vaultList';
import { isDiscardedUpload } from './discardedUploads';
import { localVaultChanges, type LocalChangeKey } from './localChanges';
import { FILE_STATUS, sameId, type RemovedFileRef, type VaultFile, type VaultFolder, type VaultList } from './vaultRecords';
import { showVaultToast, VAULT_TEXTS } from './vaultToasts';

export const THUMBNAIL_SIZE = 'lg';

export function cachedVaultList(client: QueryClient): VaultList | undefined {
  return client.getQueryData<VaultList>(queryKeys.getVaultFiles());
}

/** Edits the cached list; nothing happens while there is none. */
export function updateVaultList(client: QueryClient, edit: (list: VaultList) => VaultList): void {
  client.setQueryData<VaultList>(queryKeys.getVaultFiles(), (list) => (list ? edit(list) : list));
}

export interface VaultSnapshot {
  previous: VaultList | undefined;
  changed: LocalChangeKey[];
}

/**
 * Before a local change that a fetch or pull already on its way must not undo: stop those fetches,
 * note the records as changed locally (see localChanges), keep the old list. Ended by `endLocalVaultChange`.
 */
export function beginLocalVaultChange(client: QueryClient, changed: LocalChangeKey[]): VaultSnapshot {
  void client.cancelQueries({ queryKey: queryKeys.getVaultFiles(), exact: true });
  localVaultChanges.begin(changed);
  return { previous: cachedVaultList(client), changed };
}

/** The request of a local change has settled, whatever its outcome. */
export function endLocalVaultChange(snapshot: VaultSnapshot | undefined): void {
  if (snapshot) localVaultChanges.end(snapshot.changed);
}

export function restoreVaultList(client: QueryClient, snapshot: VaultSnapshot | undefined): void {
  if (snapshot?.previous) client.setQueryData(queryKeys.getVaultFiles(), snapshot.previous);
}

export function refetchFileCount(client: QueryClient, categoryId: string): void {
  void client.refetchQueries({ queryKey: queryKeys.getVaultCategoryFileCount({ categoryId }), exact: true });
}

export function isFolderRecord(value: unknown): value is VaultFolder {
  if (!value || typeof value !== 'object') return false;
  const id = (value as { category_id?: unknown }).category_id;
  return typeof id === 'string' || typeof id === 'number';
}

export function isFileRecord(value: unknown): value is VaultFile {
  if (!value || typeof value !== 'object') return false;
  const id = (value as { file_id?: unknown }).file_id;
  return typeof id === 'string' || typeof id === 'number';
}

/** Operation 1. */
export function applyAddFolders(client: QueryClient, folders: unknown[]): void {
  const valid = folders.filter(isFolderRecord);
  if (valid.length) updateVaultList(client, (list) => addFolders(list, valid));
}

/** Operation 2: the open folder is closed when it goes. */
export function applyRemoveFolder(client: QueryClient, categoryId: string): void {
  updateVaultList(client, (list) => removeFolder(list, categoryId));
  const store = useAppStore.getState();
  if (sameId(store.selectedCategoryId, categoryId)) store.setSelectedCategoryId(null);
}

/** Operation 3. */
export function applyRenameFolder(client: QueryClient, categoryId: string, name: string): void {
  updateVaultList(client, (list) => renameFolder(list, categoryId, name));
}

// Records of uploads the user removed while pending stay out of the list (see discardedUploads).
function mergeable(records: unknown[]): VaultFile[] {
  return records.filter(isFileRecord).filter((r) => !isDiscardedUpload(r));
}

/** Operation 4, and the folder's count query: set from the list with `replaceOptimisticFiles`, else refetched. */
export function applyMergeFiles(client: QueryClient, records: VaultFile[], options: MergeOptions = {}): void {
  const list = cachedVaultList(client);
  const valid = mergeable(records);
  if (!list || !valid.length) return;
  const result = mergeFiles(list, valid, options);
  if (!result) return;
  client.setQueryData(queryKeys.getVaultFiles(), result.list);
  if (options.replaceOptimisticFiles) {
    client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: result.categoryId }), { count: result.fileCount });
  } else {
    refetchFileCount(client, result.categoryId);
  }
}

export function isRemovedFileRef(value: unknown): value is RemovedFileRef {
  return isFileRecord(value) && isFolderRecord(value);
}

function deselect(fileId: string): void {
  const store = useAppStore.getState();
  if (store.multiSelectedFiles.some((f) => sameId(f.file_id, fileId))) {
    store.setMultiSelectedFiles(store.multiSelectedFiles.filter((f) => !sameId(f.file_id, fileId)));
  }
  if (store.selectedVaultFiles.some((f) => sameId(f.file_id, fileId))) store.deselectVaultFile(fileId);
}

export interface ServiceFileChanges {
  /** Removed files (operation 6 each, without its own count refetch). */
  removed?: unknown[];
  /** Records from the service, all of one folder (operation 5 each). */
  records?: unknown[];
}

/**
 * Removals and service records (hub events, delta pull) in one edit of the list, with one count
 * refetch per folder concerned; the threat toast and the thumbnail refresh per record.
 */
export function applyServiceChanges(client: QueryClient, { removed = [], records = [] }: ServiceFileChanges): void {
  const removals = removed.filter(isRemovedFileRef).map((ref) => ({ category_id: String(ref.category_id), file_id: String(ref.file_id) }));
  const merging = mergeable(records);
  for (const record of merging) {
    if (record.status?.description === FILE_STATUS.quarantined) {
      showVaultToast({ title: VAULT_TEXTS.threatTitle, message: VAULT_TEXTS.threatMessage, status: 'error', duration: 6000, closable: true });
    }
  }
  const recount = new Set(removals.map((r) => r.category_id));
  const list = cachedVaultList(client);
  if (list) {
    let next = removals.reduce((edited, removal) => removeFile(edited, removal), list);
    const merged = merging.length ? mergeFiles(next, merging) : undefined;
    if (merged) {
      next = merged.list;
      recount.add(merged.categoryId);
    }
    if (next !== list) client.setQueryData(queryKeys.getVaultFiles(), next);
  }
  for (const removal of removals) deselect(removal.file_id);
  for (const categoryId of recount) refetchFileCount(client, categoryId);
  for (const record of merging) {
    if (record.has_thumbnail !== true) continue;
    void client.invalidateQueries({
      queryKey: queryKeys.getVaultFileThumbnail({ fileId: String(record.file_id), size: THUMBNAIL_SIZE }),
      exact: true,
    });
  }
}

/** Operation 5: one record from the service. */
export function applyServiceFile(client: QueryClient, record: unknown): void {
  applyServiceChanges(client, { records: [record] });
}

/** Operations 6 and 7: one edit of the list, one count refetch per distinct folder. */
export function applyRemoveFiles(client: QueryClient, refs: unknown[]): void {
  applyServiceChanges(client, { removed: refs });
}
