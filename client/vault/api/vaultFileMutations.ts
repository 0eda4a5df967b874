// The file mutations registered under their keys, so that they finish even when the screen that
// started them is gone.
import type { MutationOptions, QueryClient } from '@tanstack/react-query';
import { mutationKeys } from '../../core/state/queryKeys';
import { applyMergeFiles, beginLocalVaultChange, restoreVaultList, updateVaultList, type VaultSnapshot as Snapshot } from '../vaultCache';
import { removeFile, removeFilesEverywhere } from '../vaultList';
import type { VaultFile } from '../vaultRecords';
import { vaultService, type VaultService } from './vaultService';

export interface DeleteVaultFileVariables {
  fileId: string;
  categoryId: string;
  storageKey?: string;
}

export interface DeleteVaultFilesVariables {
  fileIds: string[];
  storageKeys?: string[];
}

export function deleteVaultFileMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, DeleteVaultFileVariables, Snapshot> {
  return {
    mutationKey: mutationKeys.deleteVaultFile,
    mutationFn: ({ fileId }) => service.deleteVaultFile({ fileId }),
    onMutate: ({ fileId, categoryId }) => {
      const snapshot = beginLocalVaultChange(client);
      updateVaultList(client, (list) => removeFile(list, { category_id: categoryId, file_id: fileId }, 'decrement'));
      return snapshot;
    },
    onError: (_error, _variables, snapshot) => restoreVaultList(client, snapshot),
  };
}

export function deleteVaultFilesMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, DeleteVaultFilesVariables, Snapshot> {
  return {
    mutationKey: mutationKeys.deleteVaultFiles,
    mutationFn: ({ fileIds }) => service.deleteVaultFiles(fileIds),
    onMutate: ({ fileIds }) => {
      const snapshot = beginLocalVaultChange(client);
      updateVaultList(client, (list) => removeFilesEverywhere(list, fileIds));
      return snapshot;
    },
    onError: (_error, _variables, snapshot) => restoreVaultList(client, snapshot),
  };
}

/** The whole record with its new name and description; merged first and never rolled back. */
export function updateVaultFileMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, VaultFile> {
  return {
    mutationKey: mutationKeys.updateVaultFile,
    mutationFn: (file) => service.updateVaultFile({ file_id: file.file_id, name: file.name, description: file.description }),
    onMutate: (file) => {
      applyMergeFiles(client, [file]);
    },
  };
}
