import { useQuery } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { sortNotes } from './noteList';
import type { Note } from './noteRecords';

/** The cached list in date order (the default operation fetches it). */
export function useNotes() {
  return useQuery<Note[], Error, Note[]>({ queryKey: queryKeys.getNotes(), select: sortNotes });
}
