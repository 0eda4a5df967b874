// The files view of a conversation: which of its files are listed, the search over them, their
// order and the texts around them.
import { sortFiles, type FileSortOrder } from '../../vault/components/folders/fileSort';
import { isClientMadeId } from '../../vault/fileIds';
import { FILE_STATUS, type VaultFile } from '../../vault/vaultRecords';
import { isAudioMessage } from '../attachments/audioMessage';

/** A workspace file as the view keeps it: the vault's file record shape, `file_id` required. */
export type WorkspaceFile = VaultFile;

const LISTED_STATUSES: readonly string[] = [FILE_STATUS.available, FILE_STATUS.processing];

export const EMPTY_TEXTS = {
  noMatch: 'No files match the current search criteria.',
  none: 'Files will appear here as they are uploaded.',
} as const;

function isFileEntry(value: unknown): value is WorkspaceFile {
  if (!value || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  const id = record.file_id;
  // Notes and passwords carry their own ids and no file id.
  return (typeof id === 'string' || typeof id === 'number') && record.note_id === undefined && record.password_id === undefined;
}

/**
 * The files the view lists, newest upload first: available and processing files, without audio
 * messages, notes and passwords. Anything in the cache that is not a file record is skipped.
 */
export function listedFiles(cached: readonly unknown[] | undefined): WorkspaceFile[] {
  const files = (cached ?? []).filter(isFileEntry).filter(
    (file) => LISTED_STATUSES.includes(file.status?.description ?? '') && !isAudioMessage(file),
  );
  return files.sort((a, b) => {
    const x = a.date_uploaded ?? '';
    const y = b.date_uploaded ?? '';
    return x < y ? 1 : x > y ? -1 : 0;
  });
}

/** The search's words: the term split at blanks, lower-cased. */
export function searchWords(term: string): string[] {
  return term.toLowerCase().split(/\s+/).filter((word) => word !== '');
}

/** Every word must occur in the lower-cased name or the lower-cased description. */
export function searchFiles(files: readonly WorkspaceFile[], term: string): WorkspaceFile[] {
  const words = searchWords(term);
  if (words.length === 0) return [...files];
  return files.filter((file) => {
    const name = (file.name ?? '').toLowerCase();
    const description = (file.description ?? '').toLowerCase();
    return words.every((word) => name.includes(word) || description.includes(word));
  });
}

/** What the view shows: the listed files narrowed by the term, then in the chosen order. */
export function shownFiles(listed: readonly WorkspaceFile[], term: string, order: FileSortOrder): WorkspaceFile[] {
  return sortFiles(searchFiles(listed, term), order);
}

export function emptyText(term: string): string {
  return searchWords(term).length > 0 ? EMPTY_TEXTS.noMatch : EMPTY_TEXTS.none;
}

/** The attachments of a message that "Save attachments to vault" saves: available files, audio messages aside. */
export function vaultSavableFiles(attachments: readonly unknown[] | undefined): WorkspaceFile[] {
  return (attachments ?? [])
    .filter(isFileEntry)
    .filter((file) => file.status?.description === FILE_STATUS.available && !isClientMadeId(file.file_id) && !isAudioMessage(file));
}
