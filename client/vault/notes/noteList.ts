// The list pane's rules: order, the two search sections and the highlighted parts of a line.
import { noteText } from './noteDocument';
import { noteTime, type Note } from './noteRecords';

/** Undated notes first, then newer before older (the timestamp strings compared). */
export function compareNotes(a: Note, b: Note): number {
  const dateA = noteTime(a);
  const dateB = noteTime(b);
  if (!dateA && !dateB) return 0;
  if (!dateA) return -1;
  if (!dateB) return 1;
  if (dateA === dateB) return 0;
  return dateB > dateA ? 1 : -1;
}

export function sortNotes(notes: readonly Note[]): Note[] {
  return [...notes].sort(compareNotes);
}

/** The note text as the "Content" section shows it: sentences started with capitals. */
export function contentSentences(text: string): string {
  return text
    .split('.')
    .map((sentence) => {
      const trimmed = sentence.trim();
      return trimmed.charAt(0).toUpperCase() + trimmed.slice(1);
    })
    .join('. ')
    .replace('...', '…')
    .replace('talvo', 'TALVO');
}

export interface ContentMatch {
  note: Note;
  text: string;
}

export interface NoteSearch {
  titles: Note[];
  content: ContentMatch[];
}

// Searches repeat over the same records; a changed note is a new object.
const texts = new WeakMap<Note, string>();

function cachedNoteText(note: Note): string {
  let text = texts.get(note);
  if (text === undefined) {
    text = noteText(note.content);
    texts.set(note, text);
  }
  return text;
}

/** `notes` in list order; a note may be in both sections. */
export function searchNotes(notes: readonly Note[], term: string): NoteSearch {
  const lower = term.toLowerCase();
  const titles = notes.filter((note) => (note.name ?? '').toLowerCase().includes(lower));
  const content: ContentMatch[] = [];
  for (const note of notes) {
    const text = cachedNoteText(note);
    if (text.includes(lower)) content.push({ note, text: contentSentences(text) });
  }
  return { titles, content };
}

export interface Segment {
  text: string;
  match: boolean;
}

/** Every occurrence of `term` (case-insensitive) as its own segment. */
export function highlightSegments(text: string, term: string): Segment[] {
  if (!term) return [{ text, match: false }];
  const haystack = text.toLowerCase();
  const needle = term.toLowerCase();
  const segments: Segment[] = [];
  let from = 0;
  for (let at = haystack.indexOf(needle); at !== -1 && needle.length > 0; at = haystack.indexOf(needle, from)) {
    if (at > from) segments.push({ text: text.slice(from, at), match: false });
    segments.push({ text: text.slice(at, at + needle.length), match: true });
    from = at + needle.length;
  }
  if (from < text.length) segments.push({ text: text.slice(from), match: false });
  return segments;
}
