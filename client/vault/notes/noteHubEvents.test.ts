// @vitest-environment happy-dom
import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { testOutbox } from '../../test/testOutbox';
import { cachedNotes } from './noteCache';
import { noteHubHandlers } from './noteHubEvents';
import type { Note } from './noteRecords';

let client: QueryClient;
beforeEach(() => {
  client = new QueryClient();
});

describe('a note updated elsewhere', () => {
  const cached: Note = { note_id: 'n1', name: 'Mine', content: 'here', date_last_updated: '2026-12-17T10:00:05.000Z' };

  it.each<[string, Note, string[], Note]>([
    ['replaces the cached note', { note_id: 'n1', name: 'Theirs', date_last_updated: '2026-12-17T10:00:06.000Z' }, [], { note_id: 'n1', name: 'Theirs', date_last_updated: '2026-12-17T10:00:06.000Z' }],
    ['keeps a note with a change made here still unconfirmed', { note_id: 'n1', name: 'Theirs', date_last_updated: '2026-12-17T10:00:06.000Z' }, ['n1'], cached],
    ['keeps a newer answer over an older event', { note_id: 'n1', name: 'Earlier', date_last_updated: '2026-12-17T10:00:04.000Z' }, [], cached],
  ])('%s', async (_name, update, unsent, expected) => {
    client.setQueryData<Note[]>(queryKeys.getNotes(), [cached, { note_id: 'n2' }]);
    // No kind is registered: what is kept waits unsent.
    const box = await testOutbox();
    for (const recordId of unsent) box.enqueue({ kind: 'note', recordId, action: 'update', fields: { name: 'Mine' }, label: 'Mine' });
    noteHubHandlers(client, box)['note-updated']?.(update);
    expect(cachedNotes(client)).toEqual([expected, { note_id: 'n2' }]);
  });
});
