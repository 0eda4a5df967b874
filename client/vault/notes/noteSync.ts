// Saving notes: each save goes through `syncNote` while online; offline the note is only marked
// pending, and the pending notes are sent when the network returns and after sign-in.
import { onlineManager, type QueryClient } from '@tanstack/react-query';
import { useAppStore } from '../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { isClientMadeId } from '../fileIds';
import type { NoteService } from './api/noteService';
import { cachedNotes, noteConfirmed, replaceNote } from './noteCache';
import { isNoteRecord, isPendingNote, noteKey, PENDING, type Note } from './noteRecords';

// Client-made ids answered with a service id, so that an editor opened on the note keeps its place.
const storedIds = new Map<string, string>();

/** The id a note made offline was first shown under, or the id itself. */
export function firstIdOf(id: string): string {
  for (const [clientId, storedId] of storedIds) if (storedId === id) return clientId;
  return id;
}

/** Sends the note and puts the service's answer in its place; a failure leaves it pending. */
export async function sendNote(client: QueryClient, service: NoteService, note: Note): Promise<void> {
  const sentId = noteKey(note);
  replaceNote(client, [sentId], { ...note, status: PENDING });
  let answer: Note;
  try {
    answer = await service.syncNote({ note_id: note.note_id, content: note.content, name: note.name });
  } catch {
    return;
  }
  if (!isNoteRecord(answer) || answer.note_id === undefined || answer.note_id === null) return;
  const storedId = noteKey(answer);
  noteConfirmed(storedId);
  replaceNote(client, [sentId, storedId], answer);
  if (isClientMadeId(sentId) && storedId !== sentId) {
    storedIds.set(sentId, storedId);
    const store = useAppStore.getState();
    if (store.selectedNoteId === sentId) store.setSelectedNoteId(storedId);
  }
  void recordUsageEvent(USAGE_EVENTS.vaultNotes.UPDATE_NOTE, storedId);
}

/** One save of the editor: sent while online, kept as pending while offline. */
export function saveNote(client: QueryClient, service: NoteService, note: Note): Promise<void> {
  if (onlineManager.isOnline()) return sendNote(client, service, note);
  replaceNote(client, [noteKey(note)], { ...note, status: PENDING });
  return Promise.resolve();
}

/** Sends every pending note at once; a selected note made offline is deselected first. */
export async function syncPendingNotes(client: QueryClient, service: NoteService): Promise<void> {
  if (!onlineManager.isOnline()) return;
  const pending = (cachedNotes(client) ?? []).filter(isPendingNote);
  if (pending.length === 0) return;
  const store = useAppStore.getState();
  if (store.selectedNoteId !== null && isClientMadeId(store.selectedNoteId)) store.setSelectedNoteId(null);
  await Promise.all(pending.map((note) => sendNote(client, service, note)));
}
