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
}

/** Before a local change that a fetch already on its way must not undo: stop those fetches, keep the old list. */
export function beginLocalVaultChange(client: QueryClient): VaultSnapshot {
  void client.cancelQueries({ queryKey: queryKeys.getVaultFiles(), exact: true });
  return { previous: cachedVaultList(client) };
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

/** Operation 4, and the folder's count query: set from the list with `replaceOptimisticFiles`, else refetched. */
export function applyMergeFiles(client: QueryClient, records: VaultFile[], options: MergeOptions = {}): void {
  const list = cachedVaultList(client);
  const valid = records.filter(isFileRecord);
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

/** Operation 5: a record from the service (hub event or delta pull). */
export function applyServiceFile(client: QueryClient, record: unknown): void {
  if (!isFileRecord(record)) return;
  if (record.status?.description === FILE_STATUS.quarantined) {
    showVaultToast({ title: VAULT_TEXTS.threatTitle, message: VAULT_TEXTS.threatMessage, status: 'error', duration: 6000, closable: true });
  }
  applyMergeFiles(client, [record]);
  if (record.has_thumbnail === true) {
    void client.invalidateQueries({
      queryKey: queryKeys.getVaultFileThumbnail({ fileId: String(record.file_id), size: THUMBNAIL_SIZE }),
      exact: true,
    });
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

/** Operation 6. */
export function applyRemoveFile(client: QueryClient, ref: RemovedFileRef): void {
  applyRemoveFiles(client, [ref]);
}

/** Operation 7: operation 6 for each file in one edit of the list, and one count refetch per distinct folder. */
export function applyRemoveFiles(client: QueryClient, refs: unknown[]): void {
  const removals = refs.filter(isRemovedFileRef).map((ref) => ({ category_id: String(ref.category_id), file_id: String(ref.file_id) }));
  if (!removals.length) return;
  updateVaultList(client, (list) => removals.reduce((edited, removal) => removeFile(edited, removal), list));
  for (const removal of removals) deselect(removal.file_id);
  for (const categoryId of new Set(removals.map((r) => r.category_id))) refetchFileCount(client, categoryId);
}
