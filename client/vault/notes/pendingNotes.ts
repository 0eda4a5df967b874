// Pending notes outlive a restart: they are kept in local storage per user until the service confirms
// them, and put back into the list (and sent, when online) once the signed-in user is known.
import type { Query, QueryClient } from '@tanstack/react-query';
import { pendingRecords } from '../../core/state/pendingRecords';
import { queryKeys } from '../../core/state/queryKeys';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { cachedNotes, updateNotes } from './noteCache';
import { isPendingNote, noteKey, type Note } from './noteRecords';

const kept = pendingRecords<Note>('notes');

/** Watches the cache; `onRestored` runs once per signed-in user after the stored notes are back. Returns the unsubscriber. */
export function keepPendingNotes(client: QueryClient, onRestored: () => void): () => void {
  let restoredFor: string | undefined;
  const profileKey = queryKeys.getMyUserProfile()[0];
  const notesKey = queryKeys.getNotes()[0];

  const restore = (userId: string) => {
    restoredFor = userId;
    const stored = kept.load(userId);
    if (stored.length > 0) {
      const ids = new Set(stored.map(noteKey));
      updateNotes(client, (notes) => [...stored, ...notes.filter((note) => !ids.has(noteKey(note)))]);
    }
    onRestored();
  };

  return client.getQueryCache().subscribe((event) => {
    const name: unknown = (event.query as Query).queryKey[0];
    if (name === profileKey) {
      if (event.type === 'removed') restoredFor = undefined;
      const userId = ownUserId(client);
      if (event.type === 'updated' && userId !== undefined && userId !== restoredFor) restore(userId);
    } else if (name === notesKey && event.type === 'updated' && restoredFor !== undefined && restoredFor === ownUserId(client)) {
      kept.keep(restoredFor, (cachedNotes(client) ?? []).filter(isPendingNote));
    }
  });
}
