// The vault's default operations per key, so that a prefetch, a refetch from anywhere or a mutation
// that outlives its screen needs no operation of its own.
import type { QueryClient, QueryFunctionContext } from '@tanstack/react-query';
import { mutationKeys } from '../../core/state/queryKeys';
import { createVaultFilesMutation } from '../upload/createVaultFilesMutation';
import { shareVaultList } from '../vaultSharing';
import { deleteDiscardedUploadsAfterBatches, deleteVaultFileMutation, deleteVaultFilesMutation, updateVaultFileMutation } from './vaultFileMutations';
import { fetchVaultList } from './vaultQueries';
import { vaultService, type VaultService } from './vaultService';

function keyParams(context: QueryFunctionContext): Record<string, unknown> {
  const params = context.queryKey[1];
  return params && typeof params === 'object' ? (params as Record<string, unknown>) : {};
}

function param(context: QueryFunctionContext, name: string): string {
  const value = keyParams(context)[name];
  if (typeof value !== 'string' && typeof value !== 'number') throw new Error(`The query key names no ${name}`);
  return String(value);
}

export function registerVaultOperations(client: QueryClient, service: VaultService = vaultService): void {
  client.setQueryDefaults(['getVaultFiles'], {
    queryFn: fetchVaultList(service),
    networkMode: 'online',
    structuralSharing: shareVaultList,
  });
  client.setQueryDefaults(['getVaultCategoryFileCount'], {
    queryFn: (context) => service.getVaultCategoryFileCount(param(context, 'categoryId'), context.signal),
  });
  client.setQueryDefaults(['getVaultTemplateCategories'], {
    queryFn: () => service.getVaultTemplateCategories(),
    staleTime: Infinity,
    networkMode: 'online',
  });
  client.setQueryDefaults(['getVaultFileThumbnail'], {
    queryFn: (context) => {
      const size = keyParams(context).size;
      return service.getVaultFileThumbnail(param(context, 'fileId'), typeof size === 'string' ? size : undefined, context.signal);
    },
  });
  client.setQueryDefaults(['getVaultFileContents'], {
    queryFn: (context) => service.getVaultFileContents(param(context, 'fileId'), context.signal),
  });

  client.setMutationDefaults(mutationKeys.deleteVaultFile, deleteVaultFileMutation(client, service));
  client.setMutationDefaults(mutationKeys.deleteVaultFiles, deleteVaultFilesMutation(client, service));
  client.setMutationDefaults(mutationKeys.updateVaultFile, updateVaultFileMutation(client, service));
  client.setMutationDefaults(mutationKeys.createVaultFiles, createVaultFilesMutation(client, { service }));
  deleteDiscardedUploadsAfterBatches(client);
}
