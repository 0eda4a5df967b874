// Notes in the outbox: every save goes through `syncNote` with only the fields that changed (a body
// save leaves a title changed elsewhere alone), a note made offline is stored under its client-made
// id (which the service pairs), and deletes wait there too. The list shows what waits over what the
// service sent; a change made on another device meanwhile is never overwritten unseen.
import type { QueryClient } from '@tanstack/react-query';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { NewChange, OutboxEntry, OutboxFields } from '../../core/state/outbox/journal';
import type { Outbox, OutboxKind, Sent } from '../../core/state/outbox/outbox';
import { entriesOver, idsOf, placeStored } from '../../core/state/outbox/storedRecords';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId, newClientId } from '../fileIds';
import { showVaultToast } from '../vaultToasts';
import type { NoteService } from './api/noteService';
import { cachedNotes, findNote, noteConfirmed, putNotesAtFront, removeNote, replaceNote, updateNotes } from './noteCache';
import { isNoteRecord, noteKey, noteNames, PENDING, type Note } from './noteRecords';

export const NOTE_KIND = 'note';

const UNTITLED = 'Untitled Note';

export interface NoteChanges {
  name?: string | null;
  content?: string | null;
}

// Client-made ids answered with a service id, so that an editor opened on the note keeps its place.
const storedIds = new Map<string, string>();

/** The id a note made offline was first shown under, or the id itself. */
export function firstIdOf(id: string): string {
  for (const [clientId, storedId] of storedIds) if (storedId === id) return clientId;
  return id;
}

/** A note shown under its client-made id is stored under the service's: an editor open on it stays, and so does the selection. */
function followStoredNote(clientId: string, storedId: string): void {
  if (clientId === storedId || !isClientMadeId(clientId)) return;
  storedIds.set(clientId, storedId);
  const store = useAppStore.getState();
  if (store.selectedNoteId === clientId) store.setSelectedNoteId(storedId);
}

const labelOf = (note: Note | NoteChanges) => note.name || UNTITLED;

/** Only the note's own fields travel: a create's display-only fields stay here. */
function sentFields(fields: OutboxFields): NoteChanges {
  return {
    ...('name' in fields ? { name: fields.name as string | null } : {}),
    ...('content' in fields ? { content: fields.content as string | null } : {}),
  };
}

/**
 * The list with the waiting changes over it: new notes lead (unless the service's note stored from
 * one is listed already), changed ones show "Pending", deleted ones are gone.
 */
export function withPendingNotes(notes: readonly Note[], entries: readonly OutboxEntry[]): Note[] {
  let result = [...notes];
  for (const entry of entriesOver(notes, entries, noteNames)) {
    const index = result.findIndex((note) => noteKey(note) === entry.recordId);
    if (entry.action === 'delete') {
      if (index >= 0) result.splice(index, 1);
    } else if (index >= 0) {
      result[index] = { ...result[index], ...entry.fields, status: PENDING };
    } else if (entry.action === 'create') {
      result = [{ description: 'Available', ...entry.fields, note_id: entry.recordId, status: PENDING }, ...result];
    }
  }
  return result;
}

/**
 * Notes the hub announced, at the front: each in the place of the "Pending" note shown under its
 * client-made id, with what still waits for either id shown over it.
 */
export function mergeStoredNotes(notes: readonly Note[], stored: readonly Note[], entries: readonly OutboxEntry[]): Note[] {
  const ids = idsOf(stored, noteNames);
  return withPendingNotes(placeStored(notes, stored, noteNames, 'front'), entries.filter((entry) => ids.has(entry.recordId)));
}

/** The hub announced notes (perhaps before the answer to the save that stored them). */
export function showAnnouncedNotes(client: QueryClient, stored: readonly Note[], box: Outbox = outbox): void {
  // Only those shown here under their client-made id were made here.
  const shown = new Set((cachedNotes(client) ?? []).map(noteKey));
  updateNotes(client, (notes) => mergeStoredNotes(notes, stored, box.entries(NOTE_KIND)));
  for (const note of stored) if (note.client_id !== undefined && shown.has(note.client_id)) followStoredNote(note.client_id, noteKey(note));
}

/** Has a change the service has not confirmed (a save waiting or on its way). */
export function noteHasUnsentChange(noteId: string, box: Outbox = outbox): boolean {
  return box.hasUnsent(NOTE_KIND, noteId);
}

/** Notes an earlier version kept in local storage: made offline (creates) or changed offline (whole-note updates). */
export function legacyNoteChanges(records: unknown[]): NewChange[] {
  return records.filter(isNoteRecord).flatMap((note): NewChange[] => {
    if (note.note_id === undefined || note.note_id === null) return [];
    const recordId = noteKey(note);
    const fields = { name: note.name ?? null, content: note.content ?? null };
    if (isClientMadeId(recordId)) return [{ kind: NOTE_KIND, recordId, action: 'create', fields: { ...fields, date_created: note.date_created ?? null }, label: labelOf(note) }];
    return note.status === PENDING ? [{ kind: NOTE_KIND, recordId, action: 'update', fields, base: note.date_last_updated, label: labelOf(note) }] : [];
  });
}

const toast = (title: string, message: string) => showVaultToast({ title, message, status: 'warning', duration: 10000, closable: true });

export function noteKind(client: QueryClient, service: NoteService, box: Outbox): OutboxKind {
  /** The service's answer in the note's place, with whatever still waits for it over it. */
  const showAnswer = (ids: readonly string[], answer: Note) => {
    const waiting = box.entries(NOTE_KIND).filter((entry) => entry.recordId === noteKey(answer));
    replaceNote(client, answer.client_id === undefined ? ids : [...ids, answer.client_id], withPendingNotes([answer], waiting)[0] ?? answer);
  };

  /** The offline change becomes a note of its own, so that nothing written is lost. */
  const keepAsNewNote = (entry: OutboxEntry, shown: Note | undefined) => {
    const fields = { name: shown?.name ?? null, content: shown?.content ?? null, ...sentFields(entry.fields) };
    const note = keepNewNote(client, { ...fields, date_created: new Date().toISOString(), date_last_updated: null, description: 'Available', note_id: newClientId() }, box);
    const store = useAppStore.getState();
    if (store.selectedNoteId === entry.recordId) store.setSelectedNoteId(noteKey(note));
  };

  return {
    kind: NOTE_KIND,
    legacy: { key: 'notes', changes: legacyNoteChanges },

    async send(entry): Promise<Sent> {
      if (entry.action === 'delete') {
        await service.deleteNote(entry.recordId);
        return {};
      }
      const answer = await service.syncNote({ note_id: entry.recordId, ...sentFields(entry.fields) });
      if (!isNoteRecord(answer) || answer.note_id === undefined || answer.note_id === null) throw new Error('The service answered no note');
      return { recordId: noteKey(answer), record: answer };
    },

    confirmed(entry, { record }) {
      if (!isNoteRecord(record) || entry.action === 'delete') return;
      const storedId = noteKey(record);
      noteConfirmed(storedId);
      showAnswer([entry.recordId, storedId], record);
      followStoredNote(entry.recordId, storedId);
      void recordUsageEvent(USAGE_EVENTS.vaultNotes.UPDATE_NOTE, storedId);
    },

    gone(entry) {
      if (entry.action !== 'update') return;
      const shown = findNote(cachedNotes(client), entry.recordId);
      removeNote(client, entry.recordId);
      keepAsNewNote(entry, shown);
      toast('Note Deleted Elsewhere', `“${entry.label}” was deleted on another device. Your changes are kept as a new note.`);
    },

    refused(entry, failure) {
      const message = (failure as { response?: { data?: { message?: unknown } } }).response?.data?.message;
      const reason = typeof message === 'string' ? ` ${message}` : '';
      if (entry.action === 'delete') {
        void client.invalidateQueries({ queryKey: ['getNotes'], refetchType: 'all' });
        toast('Note Not Deleted', `“${entry.label}” could not be deleted.${reason}`);
      } else {
        // The note stays shown as written, marked pending, so that its text can still be copied.
        toast('Note Not Saved', `“${entry.label}” could not be saved.${reason}`);
      }
    },

    async current() {
      const notes = await service.getNotes();
      return new Map((Array.isArray(notes) ? notes : []).map((note) => [noteKey(note), note]));
    },

    compare(entry, record) {
      const stored = record as Note;
      if (entry.base === undefined || (stored.date_last_updated ?? null) === (entry.base ?? null)) return 'send';
      const fields = sentFields(entry.fields);
      const applied = entry.action === 'update' && (Object.keys(fields) as (keyof NoteChanges)[]).every((field) => (fields[field] ?? null) === (stored[field] ?? null));
      return applied ? 'done' : 'conflict';
    },

    conflict(entry, record) {
      const stored = record as Note;
      const shown = findNote(cachedNotes(client), entry.recordId);
      if (entry.action === 'delete') {
        putNotesAtFront(client, [stored]);
        toast('Note Not Deleted', `“${entry.label}” was changed on another device since, so it was not deleted.`);
        return;
      }
      replaceNote(client, [entry.recordId], stored);
      keepAsNewNote(entry, shown);
      toast('Note Changed Elsewhere', `“${entry.label}” was changed on another device. It shows that version; your offline changes are kept as a new note.`);
    },

    restore(entries) {
      updateNotes(client, (notes) => withPendingNotes(notes, entries));
    },
  };
}

/** A note made here (offline, or kept from a conflict): shown at the front and stored by the outbox. */
export function keepNewNote(client: QueryClient, note: Note, box: Outbox = outbox): Note {
  const recordId = noteKey(note);
  const fields = { name: note.name ?? null, content: note.content ?? null, date_created: note.date_created ?? null, date_last_updated: null, user_id: note.user_id };
  box.enqueue({ kind: NOTE_KIND, recordId, action: 'create', fields, label: labelOf(note) });
  const shown = { ...note, status: PENDING };
  putNotesAtFront(client, [shown]);
  return shown;
}

/** One save of the editor: only what changed, shown at once as pending and sent by the outbox. */
export function saveNote(client: QueryClient, note: Note, changes: NoteChanges, box: Outbox = outbox): void {
  const shownId = noteKey(note);
  const recordId = box.idOf(NOTE_KIND, shownId);
  replaceNote(client, [shownId, recordId], { ...note, ...changes, status: PENDING });
  const label = labelOf({ ...note, ...changes });
  // A note made here that the outbox lost (a storage failure before a restart) is stored whole.
  if (isClientMadeId(recordId) && !box.hasUnsent(NOTE_KIND, recordId)) {
    box.enqueue({ kind: NOTE_KIND, recordId, action: 'create', fields: { name: note.name ?? null, content: note.content ?? null, ...changes }, label });
    return;
  }
  box.enqueue({ kind: NOTE_KIND, recordId, action: 'update', fields: { ...changes }, base: note.date_last_updated, label });
}

/** A delete: the note leaves the list at once; one the service never had is only forgotten. */
export function deleteNoteLater(client: QueryClient, noteId: string, box: Outbox = outbox): void {
  const note = findNote(cachedNotes(client), noteId);
  removeNote(client, noteId);
  const recordId = box.idOf(NOTE_KIND, noteId);
  if (isClientMadeId(recordId) && !box.hasUnsent(NOTE_KIND, recordId)) return;
  box.enqueue({ kind: NOTE_KIND, recordId, action: 'delete', fields: {}, base: note?.date_last_updated, label: note ? labelOf(note) : UNTITLED });
}
