// The vault's cached reads: their fetchers and freshness.
import { queryOptions } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { isFileRecord, isFolderRecord } from '../vaultCache';
import { sortFolders, withCategoryIds } from '../vaultList';
import { shareVaultList } from '../vaultSharing';
import type { TemplateFolder, VaultFolder, VaultList } from '../vaultRecords';
import { vaultService, type VaultService } from './vaultService';

/** The service's list made safe to keep: folders with an id, each with a list of files carrying that id. */
export function readVaultList(body: unknown): VaultList {
  if (!Array.isArray(body)) return [];
  const folders = body.filter(isFolderRecord).map((folder: VaultFolder) => ({
    ...folder,
    files: Array.isArray(folder.files) ? folder.files.filter(isFileRecord) : [],
  }));
  return withCategoryIds(folders);
}

export function fetchVaultList(service: VaultService = vaultService): () => Promise<VaultList> {
  return async () => readVaultList(await service.getVaultFiles());
}

/** "getVaultFiles": stale at once, kept forever, fetched only while online. Readers see the folders sorted. */
export function vaultFilesQuery(service: VaultService = vaultService) {
  return queryOptions({
    queryKey: queryKeys.getVaultFiles(),
    queryFn: fetchVaultList(service),
    staleTime: 0,
    gcTime: Infinity,
    networkMode: 'online',
    structuralSharing: shareVaultList,
    select: sortFolders,
  });
}

export function vaultCategoryFileCountQuery(categoryId: string, service: VaultService = vaultService) {
  return queryOptions({
    queryKey: queryKeys.getVaultCategoryFileCount({ categoryId }),
    queryFn: ({ signal }) => service.getVaultCategoryFileCount(categoryId, signal),
    staleTime: 0,
    gcTime: Infinity,
    refetchOnReconnect: 'always',
  });
}

export function vaultTemplateCategoriesQuery(service: VaultService = vaultService) {
  return queryOptions({
    queryKey: queryKeys.getVaultTemplateCategories(),
    queryFn: async (): Promise<TemplateFolder[]> => {
      const body = await service.getVaultTemplateCategories();
      return Array.isArray(body) ? body : [];
    },
    staleTime: Infinity,
    gcTime: Infinity,
    networkMode: 'online',
  });
}
