// The file mutations registered under their keys, so that they finish even when the screen that
// started them is gone.
import type { MutationOptions, QueryClient } from '@tanstack/react-query';
import { mutationKeys } from '../../core/state/queryKeys';
import { trackException } from '../../notifications/telemetry/telemetry';
import { discardUploads, takeDiscardedUploads } from '../discardedUploads';
import { isClientMadeId } from '../fileIds';
import { fileKey, localVaultChanges } from '../localChanges';
import {
  applyMergeFiles,
  beginLocalVaultChange,
  endLocalVaultChange,
  isFileRecord,
  restoreVaultList,
  updateVaultList,
  type VaultSnapshot as Snapshot,
} from '../vaultCache';
import { removeFile, removeFilesEverywhere } from '../vaultList';
import type { VaultFile } from '../vaultRecords';
import { runRegisteredMutation } from './folderOperations';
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

// A pending file (client-made id) has nothing to delete in the service yet: it only leaves the list,
// and the record its upload is about to create is deleted when the upload's batch has finished
// (see discardedUploads). Only service ids are sent.
const pendingIds = (fileIds: string[]) => fileIds.filter((id) => isClientMadeId(id));
const serviceIds = (fileIds: string[]) => fileIds.filter((id) => !isClientMadeId(id));

export function deleteVaultFileMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, DeleteVaultFileVariables, Snapshot> {
  return {
    mutationKey: mutationKeys.deleteVaultFile,
    mutationFn: async ({ fileId }) => (isClientMadeId(fileId) ? undefined : service.deleteVaultFile({ fileId })),
    onMutate: ({ fileId, categoryId }) => {
      discardUploads(pendingIds([fileId]));
      const snapshot = beginLocalVaultChange(client, [fileKey(fileId)]);
      updateVaultList(client, (list) => removeFile(list, { category_id: categoryId, file_id: fileId }, 'decrement'));
      return snapshot;
    },
    onError: (_error, _variables, snapshot) => restoreVaultList(client, snapshot),
    onSettled: (_data, _error, _variables, snapshot) => endLocalVaultChange(snapshot),
  };
}

export function deleteVaultFilesMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, DeleteVaultFilesVariables, Snapshot> {
  return {
    mutationKey: mutationKeys.deleteVaultFiles,
    mutationFn: async ({ fileIds }) => {
      const ids = serviceIds(fileIds);
      return ids.length ? service.deleteVaultFiles(ids) : undefined;
    },
    onMutate: ({ fileIds }) => {
      discardUploads(pendingIds(fileIds));
      const snapshot = beginLocalVaultChange(client, fileIds.map(fileKey));
      updateVaultList(client, (list) => removeFilesEverywhere(list, fileIds));
      return snapshot;
    },
    // The pending files stay removed: their uploads are already discarded.
    onError: (_error, { fileIds }, snapshot) => {
      restoreVaultList(client, snapshot);
      updateVaultList(client, (list) => removeFilesEverywhere(list, pendingIds(fileIds)));
    },
    onSettled: (_data, _error, _variables, snapshot) => endLocalVaultChange(snapshot),
  };
}

/**
 * When an upload batch has finished, the records the service created for uploads discarded
 * meanwhile (kept out of the list by the merge) are deleted.
 */
export function deleteDiscardedUploadsAfterBatches(client: QueryClient): () => void {
  return client.getMutationCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'success') return;
    if (event.mutation.options.mutationKey?.[0] !== mutationKeys.createVaultFiles[0]) return;
    const created: unknown = event.mutation.state.data;
    const { discarded } = takeDiscardedUploads(Array.isArray(created) ? created.filter(isFileRecord) : []);
    if (!discarded.length) return;
    const variables: DeleteVaultFilesVariables = {
      fileIds: discarded.map((r) => String(r.file_id)),
      storageKeys: discarded.map((r) => r.storage_key ?? ''),
    };
    runRegisteredMutation(client, mutationKeys.deleteVaultFiles, variables).catch((error: unknown) =>
      trackException(error, { errorId: 'deleteVaultFiles', fileId: variables.fileIds.join(', ') }),
    );
  });
}

/** The whole record with its new name and description; merged first and never rolled back. */
export function updateVaultFileMutation(client: QueryClient, service: VaultService = vaultService): MutationOptions<unknown, unknown, VaultFile> {
  return {
    mutationKey: mutationKeys.updateVaultFile,
    mutationFn: (file) => service.updateVaultFile({ file_id: file.file_id, name: file.name, description: file.description }),
    onMutate: (file) => {
      localVaultChanges.begin([fileKey(file.file_id)]);
      applyMergeFiles(client, [file]);
    },
    onSettled: (_data, _error, file) => localVaultChanges.end([fileKey(file.file_id)]),
  };
}
