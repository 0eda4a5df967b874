import { useEffect } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { SearchField } from '../../components/folders/SearchField';
import { NothingOpen, VaultPanes } from '../../components/VaultPanes';
import { findNote } from '../noteCache';
import { firstIdOf } from '../noteSync';
import { useNotes } from '../useNotes';
import { CreateNoteButton } from './CreateNoteButton';
import { NoteEditor } from './NoteEditor';
import { NoteList } from './NoteList';

function commitSearch(term: string): void {
  const store = useAppStore.getState();
  store.setNotesSearchTerm(term);
  store.setSelectedNoteId(null);
}

/** The Notes tab: the note list on the left, the selected note's editor on the right. */
export function NotesTab({ narrow, tabs }: { narrow: boolean; tabs: React.ReactNode }) {
  const { data: notes = [] } = useNotes();
  const term = useAppStore((s) => s.notesSearchTerm);
  const selectedId = useAppStore((s) => s.selectedNoteId);
  const selected = findNote(notes, selectedId);

  // The Files tab's selection mode ends when this tab opens.
  useEffect(() => {
    const store = useAppStore.getState();
    store.setMultiSelectEnabled(false);
    store.setMultiSelectedFiles([]);
  }, []);

  return (
    <VaultPanes
      narrow={narrow}
      tabs={tabs}
      search={<SearchField term={term} onCommit={commitSearch} disabled={notes.length === 0 && !term} label="Search notes" />}
      list={<NoteList notes={notes} term={term} />}
      listTestId="note-list"
      bottom={<CreateNoteButton hasNotes={notes.length > 0} />}
      right={selected && selectedId !== null ? <NoteEditor key={firstIdOf(selectedId)} noteId={selectedId} /> : <NothingOpen what="note" />}
      rightOpen={selected !== undefined}
      onBack={() => useAppStore.getState().setSelectedNoteId(null)}
    />
  );
}
