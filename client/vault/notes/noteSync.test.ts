// @vitest-environment happy-dom
import { onlineManager, QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Outbox } from '../../core/state/outbox/outbox';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { testOutbox } from '../../test/testOutbox';
import { newClientId } from '../fileIds';
import type { NoteFields, NoteService } from './api/noteService';
import { registerNoteOperations } from './api/registerNoteOperations';
import { cachedNotes, fetchNotes, mergeFetchedNotes } from './noteCache';
import { noteHubHandlers } from './noteHubEvents';
import type { Note } from './noteRecords';
import { keepNewNote, noteHasUnsentChange, saveNote } from './noteSync';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));
vi.mock('../vaultToasts', () => ({ showVaultToast: vi.fn() }));

function fakeService(answer: (fields: NoteFields) => Promise<Note>, stored: Note[] = []) {
  const syncNote = vi.fn(answer);
  const deleteNote = vi.fn((_id: string) => Promise.reject(Object.assign(new Error('refused'), { response: { status: 403, data: {} } })));
  const getNotes = vi.fn(() => Promise.resolve(stored));
  return { service: { syncNote, deleteNote, getNotes } as unknown as NoteService, syncNote, deleteNote };
}

let client: QueryClient;
let box: Outbox;
let stop: () => void = () => undefined;
beforeEach(async () => {
  client = new QueryClient();
  onlineManager.setOnline(true);
  useAppStore.getState().setSelectedNoteId(null);
  box = await testOutbox();
});
afterEach(() => {
  stop();
  onlineManager.setOnline(true);
});

const list = (notes: Note[]) => client.setQueryData(queryKeys.getNotes(), notes);
const register = (service: NoteService) => {
  stop = registerNoteOperations(client, service, box);
};

describe('saving through the outbox', () => {
  it('sends only the fields that changed, so a title changed elsewhere is not reverted by a body save', async () => {
    const { service, syncNote } = fakeService((fields) => Promise.resolve({ note_id: '7', name: 'Theirs', content: 'x', ...fields }));
    register(service);
    list([{ note_id: '7', name: 'Theirs', content: 'old' }]);
    saveNote(client, cachedNotes(client)?.[0] as Note, { content: 'x' }, box);
    expect(noteHasUnsentChange('7', box)).toBe(true);
    await box.idle();
    expect(syncNote.mock.calls.map(([fields]) => fields)).toEqual([{ note_id: '7', content: 'x' }]);
    expect(cachedNotes(client)).toEqual([{ note_id: '7', name: 'Theirs', content: 'x' }]);
    expect(noteHasUnsentChange('7', box)).toBe(false);
    expect(recorded).toHaveBeenCalledWith('Update Note', '7');
  });

  it('offline a save waits; a note made offline is stored under its client-made id with what was written, and the selection follows', async () => {
    const offlineId = newClientId();
    const { service, syncNote } = fakeService((fields) => Promise.resolve({ ...fields, note_id: fields.note_id === offlineId ? '100' : fields.note_id }), [
      { note_id: '7', name: 'Stored', date_last_updated: 't1' },
    ]);
    register(service);
    list([{ note_id: '7', name: 'Stored', date_last_updated: 't1' }]);
    onlineManager.setOnline(false);
    const made = keepNewNote(client, { note_id: offlineId, name: null, content: null, date_created: 'now' }, box);
    useAppStore.getState().setSelectedNoteId(offlineId);
    saveNote(client, made, { name: 'Made offline' }, box);
    saveNote(client, cachedNotes(client)?.[1] as Note, { content: 'x' }, box);
    expect(cachedNotes(client)?.map((note) => [note.note_id, note.name, note.status])).toEqual([[offlineId, 'Made offline', 'Pending'], ['7', 'Stored', 'Pending']]);
    await box.idle();
    expect(syncNote).not.toHaveBeenCalled();

    onlineManager.setOnline(true);
    box.kick();
    await box.idle();
    expect(syncNote.mock.calls.map(([fields]) => fields)).toEqual([
      { note_id: offlineId, name: 'Made offline', content: null },
      { note_id: '7', content: 'x' },
    ]);
    expect(cachedNotes(client)?.map((note) => [note.note_id, note.name, note.status])).toEqual([['100', 'Made offline', undefined], ['7', undefined, undefined]]);
    expect(useAppStore.getState().selectedNoteId).toBe('100');
  });

  it('a fetched list keeps what waits and the notes confirmed while it was on its way', async () => {
    const offlineId = newClientId();
    list([{ note_id: offlineId, name: 'Made offline', status: 'Pending' }, { note_id: '7', name: 'Changed', status: 'Pending' }]);
    let answerList: (notes: Note[]) => void = () => undefined;
    const fetching = fetchNotes(client, () => new Promise((resolve) => (answerList = resolve)));
    answerList([{ note_id: '7', name: 'Before' }, { note_id: '9', name: 'Elsewhere' }]);
    expect(await fetching).toEqual([
      { note_id: '9', name: 'Elsewhere' },
      { note_id: offlineId, name: 'Made offline', status: 'Pending' },
      { note_id: '7', name: 'Changed', status: 'Pending' },
    ]);
    expect(mergeFetchedNotes([{ note_id: '7', name: 'Stored' }], [{ note_id: '7', name: 'Cached' }], new Set())).toEqual([{ note_id: '7', name: 'Stored' }]);
  });

  it('an offline edit of a note changed on another device is kept as a new note; theirs is shown', async () => {
    const { service, syncNote } = fakeService((fields) => Promise.resolve({ ...fields, note_id: '200' }), [{ note_id: '7', name: 'Theirs', content: 'their text', date_last_updated: 't2' }]);
    register(service);
    list([{ note_id: '7', name: 'Plan', content: 'old', date_last_updated: 't1' }]);
    onlineManager.setOnline(false);
    saveNote(client, cachedNotes(client)?.[0] as Note, { content: 'mine' }, box);
    onlineManager.setOnline(true);
    box.kick();
    await box.idle();
    expect(syncNote.mock.calls.map(([fields]) => ({ ...fields, note_id: undefined }))).toEqual([{ name: 'Plan', content: 'mine', note_id: undefined }]);
    expect(cachedNotes(client)?.map((note) => [note.note_id, note.name, note.content])).toEqual([['200', 'Plan', 'mine'], ['7', 'Theirs', 'their text']]);
  });
});

describe('deleting', () => {
  it('a stored note leaves the list at once and comes back when the service refuses', async () => {
    const { service, deleteNote } = fakeService(() => Promise.reject(new Error('unused')), [{ note_id: '5' }, { note_id: '6' }]);
    register(service);
    list([{ note_id: '5' }, { note_id: '6' }]);
    await client.getMutationCache().build(client, { mutationKey: ['deleteNote'] }).execute('5');
    expect(cachedNotes(client)?.map((note) => String(note.note_id))).toEqual(['6']);
    await box.idle();
    expect(deleteNote).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(cachedNotes(client)?.map((note) => String(note.note_id))).toEqual(['5', '6']));
  });

  it('a note made offline and deleted before it was sent sends nothing', async () => {
    const { service, syncNote, deleteNote } = fakeService(() => Promise.reject(new Error('unused')));
    register(service);
    onlineManager.setOnline(false);
    const id = newClientId();
    keepNewNote(client, { note_id: id, name: 'Brief' }, box);
    await client.getMutationCache().build(client, { mutationKey: ['deleteNote'] }).execute(id);
    onlineManager.setOnline(true);
    box.kick();
    await box.idle();
    expect(box.entries()).toEqual([]);
    expect(syncNote).not.toHaveBeenCalled();
    expect(deleteNote).not.toHaveBeenCalled();
  });
});

describe('hub events', () => {
  it('created notes go first replacing their ids, updates replace, deletions remove', () => {
    list([{ note_id: 1, name: 'a' }, { note_id: 2, name: 'b' }]);
    const on = noteHubHandlers(client);
    on['notes-created']?.([{ note_id: 2, name: 'b2' }, { note_id: 3, name: 'c' }, 'junk']);
    on['note-updated']?.({ note_id: 1, name: 'a2' });
    on['note-updated']?.({ note_id: 9, name: 'unknown' });
    on['note-deleted']?.({ note_id: 3 });
    on['note-created']?.({ name: 'no id' });
    expect(cachedNotes(client)).toEqual([{ note_id: 2, name: 'b2' }, { note_id: 1, name: 'a2' }]);
  });
});
