// Whether an open editor takes up a version of its note saved elsewhere (another window of the user).
import { loadDocument, type LoadedDocument, type NoteDocument } from '../noteDocument';
import type { Note } from '../noteRecords';
import { jsonEqual } from '../saveCadence';

export interface ShownNote {
  document: NoteDocument;
  title: string;
}

/**
 * What of a version saved elsewhere to show instead of what the editor shows, or nothing: an editor
 * with a change of its own not yet saved or confirmed (`busy`) keeps it. The body comes only when it
 * differs, so that a title saved elsewhere leaves the cursor and the undo steps alone.
 */
export function versionToFollow(note: Note, shown: ShownNote, busy: boolean): { loaded?: LoadedDocument; title: string } | undefined {
  if (busy) return undefined;
  const loaded = loadDocument(note.content);
  const title = note.name ?? '';
  const sameBody = jsonEqual(loaded.document, shown.document);
  if (sameBody && title === shown.title) return undefined;
  return sameBody ? { title } : { loaded, title };
}
