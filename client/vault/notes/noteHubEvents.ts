// The note service's real-time events, each a change of the cached list.
import type { QueryClient } from '@tanstack/react-query';
import { putNotesAtFront, removeNote, replaceNote } from './noteCache';
import { isNoteRecord, noteKey, type Note } from './noteRecords';

export type NoteHubHandler = (payload: unknown) => void;

const hasId = (value: unknown): value is Note => isNoteRecord(value) && value.note_id !== undefined && value.note_id !== null;

export function noteHubHandlers(client: QueryClient): Record<string, NoteHubHandler> {
  return {
    'note-created': (payload) => {
      if (hasId(payload)) putNotesAtFront(client, [payload]);
    },
    'notes-created': (payload) => {
      if (Array.isArray(payload)) putNotesAtFront(client, payload.filter(hasId));
    },
    'note-updated': (payload) => {
      if (hasId(payload)) replaceNote(client, [noteKey(payload)], payload);
    },
    'note-deleted': (payload) => {
      if (hasId(payload)) removeNote(client, noteKey(payload));
    },
  };
}
