// Whether an open editor takes up a version of its note saved elsewhere (another window of the user).
import { loadDocument, type LoadedDocument, type NoteDocument } from '../noteDocument';
import type { Note } from '../noteRecords';
import { jsonEqual } from '../saveCadence';

export interface ShownNote {
  document: NoteDocument;
  title: string;
}

/**
 * The version to show instead of what the editor shows, or nothing: an editor with a change of its
 * own not yet saved or confirmed (`busy`) keeps it, and the same body and title are no new version.
 */
export function versionToFollow(note: Note, shown: ShownNote, busy: boolean): { loaded: LoadedDocument; title: string } | undefined {
  if (busy) return undefined;
  const loaded = loadDocument(note.content);
  const title = note.name ?? '';
  return jsonEqual(loaded.document, shown.document) && title === shown.title ? undefined : { loaded, title };
}
