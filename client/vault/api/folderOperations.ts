// Folder and file operations that are not registered mutations, with their effects on the cache.
// Failures reach the caller, which reports them.
import { MutationObserver, type QueryClient } from '@tanstack/react-query';
import { mutationKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, OPTIMISTIC_ID_ERROR } from '../fileIds';
import { folderKey } from '../localChanges';
import {
  applyAddFolders,
  applyMergeFiles,
  applyRemoveFolder,
  applyRenameFolder,
  beginLocalVaultChange,
  cachedVaultList,
  endLocalVaultChange,
  isFileRecord,
  restoreVaultList,
} from '../vaultCache';
import { findFolder } from '../vaultList';
import { sameId, type VaultFile } from '../vaultRecords';
import type { DeleteVaultFilesVariables } from './vaultFileMutations';
import { vaultService, type ImportWorkspaceFilesRequest, type VaultService } from './vaultService';

/** Runs a mutation under its key with the registered default operation. */
export function runRegisteredMutation<TVariables>(client: QueryClient, key: readonly [string], variables: TVariables): Promise<unknown> {
  return new MutationObserver<unknown, unknown, TVariables>(client, { mutationKey: key }).mutate(variables);
}

export function createVaultFolderOperations(client: QueryClient, service: VaultService = vaultService) {
  return {
    /** The created folder joins the list on a 200 unless it is already there. Resolves with the whole response. */
    async createFolder(name: string) {
      const response = await service.createVaultCategory(name);
      if (response.status === 200) applyAddFolders(client, [response.data]);
      return response;
    },

    async createFolders(names: string[]) {
      const response = await service.createVaultCategories(names);
      if (response.status === 200 && Array.isArray(response.data)) applyAddFolders(client, response.data);
      return response;
    },

    /** Shown at once; the old name comes back when the service refuses. */
    async renameFolder({ categoryId, name }: { categoryId: string; name: string }) {
      const snapshot = beginLocalVaultChange(client, [folderKey(categoryId)]);
      applyRenameFolder(client, categoryId, name);
      try {
        return await service.renameVaultCategory({ categoryId, name });
      } catch (error) {
        restoreVaultList(client, snapshot);
        throw error;
      } finally {
        endLocalVaultChange(snapshot);
      }
    },

    /**
     * The folder's files go first (several-files delete; pending uploads are discarded), then the
     * folder. Its view choice is forgotten once the folder is gone.
     */
    async deleteFolder({ categoryId }: { categoryId: string }) {
      const folder = findFolder(cachedVaultList(client), categoryId);
      const files = folder?.files ?? [];
      if (files.length) {
        const variables: DeleteVaultFilesVariables = {
          fileIds: files.map((f) => String(f.file_id)),
          storageKeys: files.map((f) => f.storage_key ?? ''),
        };
        await runRegisteredMutation(client, mutationKeys.deleteVaultFiles, variables);
      }
      const snapshot = beginLocalVaultChange(client, [folderKey(categoryId)]);
      const wasOpen = sameId(useAppStore.getState().selectedCategoryId, categoryId);
      applyRemoveFolder(client, categoryId);
      try {
        const response = await service.deleteVaultCategory({ categoryId });
        useAppStore.getState().removeVaultCategoryView(categoryId);
        return response;
      } catch (error) {
        restoreVaultList(client, snapshot);
        if (wasOpen) useAppStore.getState().setSelectedCategoryId(categoryId);
        throw error;
      } finally {
        endLocalVaultChange(snapshot);
      }
    },

    /**
     * The list itself follows through "vault-files-moved" or the next delta pull. Pending files
     * (client-made ids) stay where their upload puts them; a move of nothing but those fails.
     */
    async moveFiles(fileIds: string[], destinationCategoryId: string) {
      const ids = fileIds.filter((id) => !isClientMadeId(id));
      if (!ids.length) throw new Error(OPTIMISTIC_ID_ERROR);
      void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FILE_VIEWER_COPIED_TO_VAULT_FOLDER, `file_ids: ${ids.join(', ')}`);
      const answer = await service.moveVaultFiles(ids, destinationCategoryId);
      void client.invalidateQueries({ queryKey: ['getVaultCategoryFileCount'] });
      return answer;
    },

    /** Workspace files saved into a folder; the first created record becomes the last viewed file. */
    async importWorkspaceFiles(request: ImportWorkspaceFilesRequest): Promise<VaultFile[]> {
      void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_FILES_SAVED_TO_VAULT, `file_ids: ${request.fileIds.join(', ')}`);
      const answer = await service.importWorkspaceFiles(request);
      const created = (Array.isArray(answer) ? answer : answer ? [answer] : []).filter(isFileRecord);
      const records = created.map((r) => ({ ...r, category_id: r.category_id ?? request.categoryId }));
      if (records[0]) useAppStore.getState().setLastViewedFileId(String(records[0].file_id));
      if (records.length) applyMergeFiles(client, records);
      return records;
    },
  };
}

export type VaultFolderOperations = ReturnType<typeof createVaultFolderOperations>;
