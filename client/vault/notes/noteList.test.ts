import { describe, expect, it } from 'vitest';
import { contentSentences, highlightSegments, searchNotes, sortNotes } from './noteList';
import type { Note } from './noteRecords';

const body = (text: string) => JSON.stringify([{ type: 'paragraph', children: [{ text }] }]);

describe('sortNotes', () => {
  it.each<[string, Note[], string[]]>([
    ['newer first by last update, else creation', [
      { note_id: 'a', date_created: '2026-01-01T00:00:00Z' },
      { note_id: 'b', date_created: '2026-01-01T00:00:00Z', date_last_updated: '2026-03-01T00:00:00Z' },
      { note_id: 'c', date_created: '2026-02-01T00:00:00Z' },
    ], ['b', 'c', 'a']],
    ['an undated note before dated ones', [
      { note_id: 'dated', date_created: '2026-01-01T00:00:00Z', date_last_updated: '2026-01-02T00:00:00Z' },
      { note_id: 'undated' },
    ], ['undated', 'dated']],
    ['the same order whichever comes first', [
      { note_id: 'created', date_created: '2026-01-01T00:00:00Z' },
      { note_id: 'undated' },
      { note_id: 'undated too', date_last_updated: null },
    ], ['undated', 'undated too', 'created']],
  ])('%s', (_name, notes, order) => {
    expect(sortNotes(notes).map((n) => n.note_id)).toEqual(order);
  });
});


describe('searchNotes', () => {
  const notes: Note[] = [
    { note_id: 1, name: 'Shopping', content: body('Eggs. milk... and talvo bread') },
    { note_id: 2, name: 'Milk run', content: body('Leave at six') },
    { note_id: 3, name: null, content: '{broken' },
  ];

  it('finds milk in the content of Shopping and in the title of Milk run', () => {
    const { titles, content } = searchNotes(notes, 'MILK');
    expect(titles.map((n) => n.note_id)).toEqual([2]);
    expect(content.map((m) => [m.note.note_id, m.text])).toEqual([[1, 'Eggs. Milk. . . And TALVO bread']]);
  });

  it('finds nothing in unreadable content', () => {
    expect(searchNotes(notes, 'broken')).toEqual({ titles: [], content: [] });
  });
});

describe('contentSentences', () => {
  it('capitalises each sentence and writes the first ellipsis and product name', () => {
    expect(contentSentences('the talvo app…')).toBe('The TALVO app…');
    expect(contentSentences(' one. two .three')).toBe('One. Two. Three');
  });
});

describe('highlightSegments', () => {
  it('marks every occurrence whatever its case', () => {
    expect(highlightSegments('Milk and milk', 'MILK')).toEqual([
      { text: 'Milk', match: true },
      { text: ' and ', match: false },
      { text: 'milk', match: true },
    ]);
    expect(highlightSegments('abc', '')).toEqual([{ text: 'abc', match: false }]);
  });
});
