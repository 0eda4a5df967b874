// The password store's default operations per key, so that the sign-in prefetch, a refetch from
// anywhere or a delete that outlives its screen needs no operation of its own.
import type { MutationOptions, QueryClient } from '@tanstack/react-query';
import { hasDefaultQuery } from '../../../core/state/defaultOperations';
import { outbox } from '../../../core/state/outbox/appOutbox';
import type { Outbox } from '../../../core/state/outbox/outbox';
import { mutationKeys, queryKeys } from '../../../core/state/queryKeys';
import { workspaceService } from '../../../workspaces/api/workspaceService';
import { prefetchLinkPreviews } from '../passwordCache';
import { sortPasswords } from '../passwordList';
import { entriesOf } from '../passwordRecords';
import { keepPasswordDelete, PASSWORD_KIND, passwordKind, withPendingEntries } from '../passwordSync';
import { passwordService, type PasswordService } from './passwordService';

export interface DeletePasswordVariables {
  passwordId: string;
}

/** The entry leaves the list at once; the outbox sends the delete (and brings the entry back if it is refused). */
export function deletePasswordMutation(client: QueryClient, box: Outbox): MutationOptions<unknown, unknown, DeletePasswordVariables> {
  return {
    mutationKey: mutationKeys.deletePassword,
    mutationFn: ({ passwordId }) => {
      keepPasswordDelete(client, box, passwordId);
      return Promise.resolve();
    },
    // Only hands the delete to the outbox, which waits for the network itself.
    networkMode: 'always',
  };
}

export function registerPasswordOperations(client: QueryClient, service: PasswordService = passwordService, box: Outbox = outbox): () => void {
  client.setQueryDefaults(queryKeys.getPasswords(), {
    queryFn: async ({ signal }) => {
      const fetched = entriesOf(await service.getPasswords(signal));
      await box.ready();
      const list = withPendingEntries(fetched, box.entries(PASSWORD_KIND));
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
  client.setMutationDefaults(mutationKeys.deletePassword, deletePasswordMutation(client, box));
  return box.register(passwordKind(client, service, box));
}
