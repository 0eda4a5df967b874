// The vault's real-time events: each patches the cached vault list through a cache operation.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../core/state/queryKeys';
import {
  applyAddFolders,
  applyMergeFiles,
  applyRemoveFiles,
  applyRemoveFolder,
  applyRenameFolder,
  applyServiceFile,
  isFileRecord,
  isFolderRecord,
  isRemovedFileRef,
} from './vaultCache';
import type { VaultFile } from './vaultRecords';

export type VaultHubHandler = (payload: unknown) => void;

/** Imported records may span folders; each folder's records are merged together. */
function mergeByFolder(client: QueryClient, records: unknown[]): void {
  const groups = new Map<string, VaultFile[]>();
  for (const record of records) {
    if (!isFileRecord(record) || record.category_id === undefined) continue;
    const id = String(record.category_id);
    const group = groups.get(id);
    if (group) group.push(record);
    else groups.set(id, [record]);
  }
  for (const group of groups.values()) applyMergeFiles(client, group);
}

export function vaultHubHandlers(client: QueryClient): Record<string, VaultHubHandler> {
  const onServiceFile: VaultHubHandler = (payload) => applyServiceFile(client, payload);
  return {
    'new-vault-category': (payload) => applyAddFolders(client, [payload]),
    'new-vault-categories': (payload) => {
      if (Array.isArray(payload)) applyAddFolders(client, payload);
    },
    'vault-category-renamed': (payload) => {
      if (isFolderRecord(payload) && typeof payload.name === 'string') {
        applyRenameFolder(client, String(payload.category_id), payload.name);
      }
    },
    'vault-category-removed': (payload) => {
      if (isFolderRecord(payload)) applyRemoveFolder(client, String(payload.category_id));
    },
    'new-vault-file-processing': onServiceFile,
    'new-vault-file-available': onServiceFile,
    'new-vault-file-quarantined': onServiceFile,
    'vault-file-metadata-updated': onServiceFile,
    'vault-file-removed': (payload) => {
      if (isRemovedFileRef(payload)) applyRemoveFiles(client, [payload]);
    },
    'vault-files-removed': (payload) => {
      const files = (payload as { files?: unknown } | null)?.files;
      if (Array.isArray(files)) applyRemoveFiles(client, files);
    },
    'vault-files-moved': () => {
      void client.refetchQueries({ queryKey: queryKeys.getVaultFiles(), exact: true });
    },
    'new-vault-file-imported-from-workspace': (payload) => mergeByFolder(client, [payload]),
    'new-vault-files-imported-from-workspace': (payload) => {
      if (Array.isArray(payload)) mergeByFolder(client, payload);
    },
  };
}
