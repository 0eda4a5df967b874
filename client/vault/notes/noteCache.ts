// The cached note list ("getNotes") and the changes made to it.
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { storedUnder } from '../../core/state/outbox/storedRecords';
import { isPendingNote, noteKey, noteNames, type Note } from './noteRecords';

export function cachedNotes(client: QueryClient): Note[] | undefined {
  return client.getQueryData<Note[]>(queryKeys.getNotes());
}

export function updateNotes(client: QueryClient, change: (notes: Note[]) => Note[]): void {
  client.setQueryData<Note[]>(queryKeys.getNotes(), (notes) => change(notes ?? []));
}

export function findNote(notes: readonly Note[] | undefined, id: string | null): Note | undefined {
  return id === null ? undefined : notes?.find((note) => noteKey(note) === id);
}

/** New notes go first; an entry with the same id gives way. */
export function putNotesAtFront(client: QueryClient, added: readonly Note[]): void {
  const ids = new Set(added.map(noteKey));
  updateNotes(client, (notes) => [...added, ...notes.filter((note) => !ids.has(noteKey(note)))]);
}

/** The first entry with one of `ids` becomes `note`, any other such entry goes; nothing is added. */
export function replaceNote(client: QueryClient, ids: readonly string[], note: Note): void {
  updateNotes(client, (notes) => {
    let replaced = false;
    const next: Note[] = [];
    for (const entry of notes) {
      if (!ids.includes(noteKey(entry))) next.push(entry);
      else if (!replaced) {
        replaced = true;
        next.push(note);
      }
    }
    return replaced ? next : notes;
  });
}

export function appendNote(client: QueryClient, note: Note): void {
  updateNotes(client, (notes) => [...notes.filter((entry) => noteKey(entry) !== noteKey(note)), note]);
}

export function removeNote(client: QueryClient, id: string): void {
  updateNotes(client, (notes) => notes.filter((note) => noteKey(note) !== id));
}

/**
 * A fetched list joined with the cache: the service's notes except those pending here, then the
 * pending notes (but not one the service already holds, stored under its client-made id), and the
 * notes the service confirmed while the list was on its way (which the fetched list may predate).
 */
export function mergeFetchedNotes(fetched: readonly Note[], cached: readonly Note[] | undefined, confirmed: ReadonlySet<string>): Note[] {
  const stored = storedUnder(fetched, noteNames);
  const kept = (cached ?? []).filter((note) => (isPendingNote(note) || confirmed.has(noteKey(note))) && !stored.has(noteKey(note)));
  const keptIds = new Set(kept.map(noteKey));
  return [...fetched.filter((note) => !keptIds.has(noteKey(note))), ...kept];
}

const fetchWatchers = new Set<Set<string>>();

/** A note the service has just answered for; fetches under way keep it. */
export function noteConfirmed(id: string): void {
  for (const watcher of fetchWatchers) watcher.add(id);
}

export async function fetchNotes(client: QueryClient, fetch: () => Promise<Note[]>): Promise<Note[]> {
  const confirmed = new Set<string>();
  fetchWatchers.add(confirmed);
  try {
    const fetched = await fetch();
    return mergeFetchedNotes(Array.isArray(fetched) ? fetched : [], cachedNotes(client), confirmed);
  } finally {
    fetchWatchers.delete(confirmed);
  }
}
