import { Box, Button, Center, Group, Stack, Text } from '@mantine/core';
import { useEffect } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { SearchField } from '../../components/folders/SearchField';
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

/** The Notes tab's two panes: the note list on the left, the selected note's editor on the right. */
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

  const left = (
    <Stack gap={0} h="100%" w={narrow ? '100%' : 340} style={{ borderRight: narrow ? undefined : '1px solid var(--mantine-color-gray-3)', flexShrink: 0 }}>
      <Box px="lg" pt="lg">
        <Text fw={700} fz={26}>
          Vault
        </Text>
      </Box>
      {tabs}
      <Box px="lg" py="sm">
        <SearchField term={term} onCommit={commitSearch} disabled={notes.length === 0 && !term} label="Search notes" />
      </Box>
      <Box style={{ flex: 1, minHeight: 0 }} data-testid="note-list">
        <NoteList notes={notes} term={term} />
      </Box>
      <Box p="md" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
        <CreateNoteButton hasNotes={notes.length > 0} />
      </Box>
    </Stack>
  );

  const right =
    selected && selectedId !== null ? (
      <NoteEditor key={firstIdOf(selectedId)} noteId={selectedId} />
    ) : (
      <Center h="100%" p="xl">
        <Text c="dimmed">Select a note on the left and its details will show up here.</Text>
      </Center>
    );

  const showRightAlone = narrow && selected !== undefined;
  return (
    <Group h="100%" gap={0} wrap="nowrap" align="stretch">
      {!showRightAlone && left}
      {(!narrow || showRightAlone) && (
        <Stack gap={0} style={{ flex: 1, minWidth: 0 }} h="100%">
          {showRightAlone && (
            <Box px="md" pt="sm">
              <Button variant="subtle" onClick={() => useAppStore.getState().setSelectedNoteId(null)}>
                Back
              </Button>
            </Box>
          )}
          <Box style={{ flex: 1, minHeight: 0 }}>{right}</Box>
        </Stack>
      )}
    </Group>
  );
}
