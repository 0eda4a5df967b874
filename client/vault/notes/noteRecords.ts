// The note record as the note service sends it, and what makes a note pending.
import type { RecordNames } from '../../core/state/outbox/storedRecords';
import { isClientMadeId } from '../fileIds';

export interface Note {
  note_id?: string | number;
  name?: string | null;
  content?: string | null;
  date_created?: string | null;
  date_last_updated?: string | null;
  user_id?: string | number;
  description?: string;
  /** The client-made id the note was created under, when it was made here (offline, or while its save was on its way). */
  client_id?: string;
  /** Client only: "Pending" while a change has not been confirmed by the service. */
  status?: string;
}

export const PENDING = 'Pending';

export function isNoteRecord(value: unknown): value is Note {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function noteKey(note: Note): string {
  return String(note.note_id);
}

export const noteNames: RecordNames<Note> = {
  id: (note) => (note.note_id === undefined || note.note_id === null ? undefined : noteKey(note)),
  clientId: (note) => (typeof note.client_id === 'string' ? note.client_id : undefined),
};

/** Made offline and not yet stored, or changed without confirmation. */
export function isPendingNote(note: Note): boolean {
  return isClientMadeId(note.note_id) || note.status === PENDING;
}

/** The time a note is listed and sorted by. */
export function noteTime(note: Note): string | null | undefined {
  return note.date_last_updated || note.date_created;
}
