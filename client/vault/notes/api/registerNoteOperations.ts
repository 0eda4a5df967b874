// The notes' default operations per key, and the notes' place in the outbox.
import type { QueryClient } from '@tanstack/react-query';
import { outbox } from '../../../core/state/outbox/appOutbox';
import type { Outbox } from '../../../core/state/outbox/outbox';
import { mutationKeys } from '../../../core/state/queryKeys';
import { fetchNotes } from '../noteCache';
import { deleteNoteLater, NOTE_KIND, noteKind, withPendingNotes } from '../noteSync';
import { noteService, type NoteService } from './noteService';

export function registerNoteOperations(client: QueryClient, service: NoteService = noteService, box: Outbox = outbox): () => void {
  client.setQueryDefaults(['getNotes'], {
    queryFn: async ({ signal }) => {
      const notes = await fetchNotes(client, () => service.getNotes(signal));
      await box.ready();
      return withPendingNotes(notes, box.entries(NOTE_KIND));
    },
    staleTime: 0,
    gcTime: Infinity,
    refetchOnReconnect: 'always',
    networkMode: 'online',
  });

  // The note leaves the list at once; the outbox sends the delete, and a refused one brings it back.
  client.setMutationDefaults(mutationKeys.deleteNote, {
    mutationFn: (id: string) => {
      deleteNoteLater(client, id, box);
      return Promise.resolve();
    },
    // Only hands the delete to the outbox, which waits for the network itself.
    networkMode: 'always',
  });

  return box.register(noteKind(client, service, box));
}
