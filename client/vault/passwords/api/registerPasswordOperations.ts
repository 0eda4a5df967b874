// The password store's default operations per key, so that the sign-in prefetch, a refetch from
// anywhere or a delete that outlives its screen needs no operation of its own.
import type { MutationOptions, QueryClient } from '@tanstack/react-query';
import { hasDefaultQuery } from '../../../core/state/defaultOperations';
import { mutationKeys, queryKeys } from '../../../core/state/queryKeys';
import { workspaceService } from '../../../workspaces/api/workspaceService';
import { isClientMadeId } from '../../fileIds';
import { cachedPasswords, prefetchLinkPreviews, updatePasswords } from '../passwordCache';
import { findPassword, removePassword, sortPasswords } from '../passwordList';
import { entriesOf, type PasswordEntry } from '../passwordRecords';
import { forgetPendingPasswords, startPasswordSync, withPendingFromStorage } from '../passwordSync';
import { passwordService, type PasswordService } from './passwordService';

export interface DeletePasswordVariables {
  passwordId: string;
}

/** The entry leaves the list before the request and comes back at its end when the request fails. */
export function deletePasswordMutation(
  client: QueryClient,
  service: PasswordService,
): MutationOptions<unknown, unknown, DeletePasswordVariables, PasswordEntry | undefined> {
  return {
    mutationKey: mutationKeys.deletePassword,
    // An entry the service never had is only forgotten.
    mutationFn: async ({ passwordId }) => (isClientMadeId(passwordId) ? undefined : service.deletePassword(passwordId)),
    onMutate: ({ passwordId }) => {
      const entry = findPassword(cachedPasswords(client), passwordId);
      updatePasswords(client, (list) => removePassword(list, passwordId));
      return entry;
    },
    onSuccess: (_data, { passwordId }) => forgetPendingPasswords(client, [passwordId]),
    onError: (_error, _variables, entry) => {
      if (entry) updatePasswords(client, (list) => [...list, entry]);
    },
  };
}

export function registerPasswordOperations(client: QueryClient, service: PasswordService = passwordService): () => void {
  client.setQueryDefaults(queryKeys.getPasswords(), {
    queryFn: async ({ signal }) => {
      const list = await withPendingFromStorage(client, entriesOf(await service.getPasswords(signal)));
      void prefetchLinkPreviews(client, sortPasswords(list));
      return list;
    },
    staleTime: 0,
    gcTime: Infinity,
    refetchOnReconnect: 'always',
  });
  // The conversations may have registered the preview already; theirs serves both.
  if (!hasDefaultQuery(client, 'getLinkPreviewInfo')) {
    client.setQueryDefaults(['getLinkPreviewInfo'], {
      queryFn: ({ queryKey, signal }) => {
        const url = (queryKey[1] as { url?: unknown } | undefined)?.url;
        if (typeof url !== 'string') throw new Error('The query key names no url');
        return workspaceService.getLinkPreviewInfo(url, false, signal);
      },
      staleTime: Infinity,
      gcTime: Infinity,
      retry: false,
    });
  }
  client.setMutationDefaults(mutationKeys.deletePassword, deletePasswordMutation(client, service));
  return startPasswordSync(client, service);
}
