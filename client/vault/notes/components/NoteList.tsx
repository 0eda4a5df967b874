import { Text, UnstyledButton } from '@mantine/core';
import { useMemo } from 'react';
import { Virtuoso } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { shortTimeLabel } from '../../../core/ui/timeLabel';
import { highlightSegments, searchNotes } from '../noteList';
import { ListMessage } from '../../components/ListMessage';
import { previewLine } from '../noteDocument';
import { noteKey, noteTime, type Note } from '../noteRecords';

function Highlighted({ text, term }: { text: string; term: string }) {
  return (
    <>
      {highlightSegments(text, term).map((segment, i) => (segment.match ? <mark key={i}>{segment.text}</mark> : <span key={i}>{segment.text}</span>))}
    </>
  );
}

function selectNote(note: Note): void {
  const store = useAppStore.getState();
  const id = noteKey(note);
  if (store.selectedNoteId === id) {
    store.setSelectedNoteId(null);
    return;
  }
  store.setSelectedNoteId(id);
  void recordUsageEvent(USAGE_EVENTS.vaultNotes.VIEW_EXISTING_NOTE, id);
}

function NoteRow({ note, term, second }: { note: Note; term: string; second: React.ReactNode }) {
  const selected = useAppStore((s) => s.selectedNoteId === noteKey(note));
  return (
    <UnstyledButton
      onClick={() => selectNote(note)}
      aria-current={selected}
      data-testid="note-row"
      w="100%"
      px="md"
      py="sm"
      style={{ display: 'block', background: selected ? 'var(--mantine-color-blue-0)' : undefined, borderBottom: '1px solid var(--mantine-color-gray-2)' }}
    >
      <Text fw={selected ? 700 : 500} truncate>
        {note.name ? <Highlighted text={note.name} term={term} /> : 'Enter Note Title'}
      </Text>
      <Text size="sm" c="dimmed" lineClamp={term ? 2 : 1}>
        {second}
      </Text>
      {!term && (
        <Text size="xs" c="dimmed">
          {shortTimeLabel(noteTime(note))}
        </Text>
      )}
    </UnstyledButton>
  );
}

type Item = { kind: 'section'; title: string } | { kind: 'title'; note: Note } | { kind: 'content'; note: Note; text: string };

/** The notes in date order, or with a term the "Titles" and "Content" sections. */
export function NoteList({ notes, term }: { notes: Note[]; term: string }) {
  const items = useMemo<Item[] | null>(() => {
    if (!term) return null;
    const { titles, content } = searchNotes(notes, term);
    return [
      ...(titles.length > 0 ? [{ kind: 'section', title: 'Titles' } as const, ...titles.map((note) => ({ kind: 'title', note }) as const)] : []),
      ...(content.length > 0 ? [{ kind: 'section', title: 'Content' } as const, ...content.map((m) => ({ kind: 'content', ...m }) as const)] : []),
    ];
  }, [notes, term]);

  if (items === null) {
    if (notes.length === 0) {
      return <ListMessage heading="No Notes" text="It looks like you don’t have any notes yet. When you create a note, it will show up here." />;
    }
    return (
      <Virtuoso
        style={{ height: '100%' }}
        data={notes}
        computeItemKey={(_i, note) => noteKey(note)}
        itemContent={(_i, note) => <NoteRow note={note} term="" second={previewLine(note.content) || 'This note is empty'} />}
      />
    );
  }
  if (items.length === 0) return <ListMessage heading="No Results" text={`Sorry, there are no matches for "${term}"`} />;
  return (
    <Virtuoso
      style={{ height: '100%' }}
      data={items}
      computeItemKey={(i, item) => (item.kind === 'section' ? item.title : `${item.kind}:${noteKey(item.note)}:${i}`)}
      itemContent={(_i, item) => {
        if (item.kind === 'section') {
          return (
            <Text fw={700} size="sm" px="md" py={6} bg="var(--mantine-color-gray-1)" role="heading" aria-level={3}>
              {item.title}
            </Text>
          );
        }
        const second = item.kind === 'content' ? <Highlighted text={item.text} term={term} /> : previewLine(item.note.content) || 'This note is empty';
        return <NoteRow note={item.note} term={term} second={second} />;
      }}
    />
  );
}
