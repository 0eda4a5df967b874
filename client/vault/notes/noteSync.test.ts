import { onlineManager, QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { newClientId } from '../fileIds';
import type { NoteFields, NoteService } from './api/noteService';
import { registerNoteOperations } from './api/registerNoteOperations';
import { cachedNotes, fetchNotes, mergeFetchedNotes } from './noteCache';
import { noteHubHandlers } from './noteHubEvents';
import type { Note } from './noteRecords';
import { saveNote, syncPendingNotes } from './noteSync';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

function fakeService(answer: (fields: NoteFields) => Promise<Note>) {
  const syncNote = vi.fn(answer);
  return { service: { syncNote, deleteNote: vi.fn(() => Promise.reject(new Error('refused'))) } as unknown as NoteService, syncNote };
}

let client: QueryClient;
beforeEach(() => {
  client = new QueryClient();
  onlineManager.setOnline(true);
  useAppStore.getState().setSelectedNoteId(null);
});
afterEach(() => onlineManager.setOnline(true));

const list = (notes: Note[]) => client.setQueryData(queryKeys.getNotes(), notes);

describe('saving and the offline sync', () => {
  it('offline a save only marks the note pending; the sync sends every pending note and puts the answers in place', async () => {
    const offlineId = newClientId();
    list([{ note_id: offlineId, name: 'Made offline' }, { note_id: '7', name: 'Stored' }, { note_id: '8', name: 'Other' }]);
    useAppStore.getState().setSelectedNoteId(offlineId);
    const { service, syncNote } = fakeService((fields) => Promise.resolve({ ...fields, note_id: fields.note_id === offlineId ? '100' : fields.note_id }));

    onlineManager.setOnline(false);
    await saveNote(client, service, { note_id: '7', name: 'Stored', content: 'x' });
    expect(syncNote).not.toHaveBeenCalled();
    expect(cachedNotes(client)?.[1]).toEqual({ note_id: '7', name: 'Stored', content: 'x', status: 'Pending' });

    onlineManager.setOnline(true);
    await syncPendingNotes(client, service);
    expect(useAppStore.getState().selectedNoteId).toBeNull();
    expect(syncNote.mock.calls.map(([fields]) => fields.note_id)).toEqual([offlineId, '7']);
    expect(cachedNotes(client)).toEqual([
      { note_id: '100', name: 'Made offline' },
      { note_id: '7', name: 'Stored', content: 'x' },
      { note_id: '8', name: 'Other' },
    ]);
    expect(recorded).toHaveBeenCalledWith('Update Note', '100');
  });

  it('a failed or answerless save keeps the note pending as sent', async () => {
    list([{ note_id: '7', name: 'Old' }]);
    for (const answer of [() => Promise.reject(new Error('timeout')), () => Promise.resolve({} as Note)]) {
      const { service } = fakeService(answer);
      await saveNote(client, service, { note_id: '7', name: 'New' });
      expect(cachedNotes(client)).toEqual([{ note_id: '7', name: 'New', status: 'Pending' }]);
    }
  });

  it('a fetched list keeps the pending notes and those confirmed while it was on its way', async () => {
    const offlineId = newClientId();
    list([{ note_id: offlineId, name: 'Made offline' }, { note_id: '7', name: 'Changed', status: 'Pending' }]);
    let answerList: (notes: Note[]) => void = () => undefined;
    const fetching = fetchNotes(client, () => new Promise((resolve) => (answerList = resolve)));
    const { service } = fakeService((fields) => Promise.resolve({ ...fields, note_id: fields.note_id === offlineId ? '100' : fields.note_id }));
    await syncPendingNotes(client, service);
    answerList([{ note_id: '7', name: 'Before' }, { note_id: '9', name: 'Elsewhere' }]);
    expect(await fetching).toEqual([
      { note_id: '9', name: 'Elsewhere' },
      { note_id: '100', name: 'Made offline' },
      { note_id: '7', name: 'Changed' },
    ]);
    expect(mergeFetchedNotes([{ note_id: '7', name: 'Stored' }], [{ note_id: '7', name: 'Cached' }], new Set())).toEqual([{ note_id: '7', name: 'Stored' }]);
  });
});

describe('deleting', () => {
  it.each([
    ['a stored note comes back at the end', '5', ['6', '5']],
    ['a note made offline is gone', newClientId(), ['6']],
  ])('when the service refuses, %s', async (_name, id, order) => {
    const { service } = fakeService(() => Promise.reject(new Error('unused')));
    registerNoteOperations(client, service)();
    list([{ note_id: id }, { note_id: '6' }]);
    const mutation = client.getMutationCache().build(client, { mutationKey: ['deleteNote'] });
    await mutation.execute(id).catch(() => undefined);
    expect(cachedNotes(client)?.map((note) => String(note.note_id))).toEqual(order);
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
