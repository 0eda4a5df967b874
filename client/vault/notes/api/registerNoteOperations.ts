// The notes' default operations per key, and the offline syncs they need.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys } from '../../../core/state/queryKeys';
import { registerReconnectSync } from '../../../core/state/reconnectSync';
import { isClientMadeId } from '../../fileIds';
import { appendNote, cachedNotes, fetchNotes, findNote, removeNote } from '../noteCache';
import type { Note } from '../noteRecords';
import { syncPendingNotes } from '../noteSync';
import { keepPendingNotes } from '../pendingNotes';
import { noteService, type NoteService } from './noteService';

export interface DeleteNoteContext {
  removed: Note | undefined;
}

export function registerNoteOperations(client: QueryClient, service: NoteService = noteService): () => void {
  client.setQueryDefaults(['getNotes'], {
    queryFn: ({ signal }) => fetchNotes(client, () => service.getNotes(signal)),
    staleTime: 0,
    gcTime: Infinity,
    refetchOnReconnect: 'always',
    networkMode: 'online',
  });

  // The note leaves the list at once and comes back at the end if the service refuses; a note made
  // offline is never sent and simply goes.
  client.setMutationDefaults(mutationKeys.deleteNote, {
    mutationFn: (id: string) => service.deleteNote(id),
    onMutate: (id: string): DeleteNoteContext => {
      const removed = findNote(cachedNotes(client), id);
      removeNote(client, id);
      return { removed };
    },
    onError: (_error: unknown, id: string, context: DeleteNoteContext | undefined) => {
      if (context?.removed && !isClientMadeId(id)) appendNote(client, context.removed);
    },
  });

  const sync = () => syncPendingNotes(client, service);
  const stopReconnect = registerReconnectSync(sync);
  const stopKeeping = keepPendingNotes(client, () => void sync());
  return () => {
    stopReconnect();
    stopKeeping();
  };
}
