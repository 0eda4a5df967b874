// The note service's real-time events, each a change of the cached list.
import type { QueryClient } from '@tanstack/react-query';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { Outbox } from '../../core/state/outbox/outbox';
import { cachedNotes, findNote, removeNote, replaceNote } from './noteCache';
import { isNoteRecord, noteKey, type Note } from './noteRecords';
import { noteHasUnsentChange, showAnnouncedNotes } from './noteSync';

export type NoteHubHandler = (payload: unknown) => void;

const hasId = (value: unknown): value is Note => isNoteRecord(value) && value.note_id !== undefined && value.note_id !== null;

/** The event and a save's answer travel apart: an event older than what the list holds is no news. */
function isOlder(update: Note, cached: Note | undefined): boolean {
  const known = cached?.date_last_updated;
  return typeof known === 'string' && typeof update.date_last_updated === 'string' && update.date_last_updated < known;
}

export function noteHubHandlers(client: QueryClient, box: Outbox = outbox): Record<string, NoteHubHandler> {
  return {
    // Perhaps a note made here whose save is still on its way: it takes the place of the one shown.
    'note-created': (payload) => {
      if (hasId(payload)) showAnnouncedNotes(client, [payload], box);
    },
    'notes-created': (payload) => {
      if (Array.isArray(payload)) showAnnouncedNotes(client, payload.filter(hasId), box);
    },
    // Saves from the user's other windows and devices too. A note with a change made here that the
    // service has not confirmed keeps showing it: that change, sent last, is what the note becomes.
    'note-updated': (payload) => {
      if (!hasId(payload)) return;
      const id = noteKey(payload);
      if (noteHasUnsentChange(id, box) || isOlder(payload, findNote(cachedNotes(client), id))) return;
      replaceNote(client, [id], payload);
    },
    'note-deleted': (payload) => {
      if (hasId(payload)) removeNote(client, noteKey(payload));
    },
  };
}
