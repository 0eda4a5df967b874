// The two searches of the Files tab.
import { sortFolders } from './vaultList';
import { ACTIONABLE_STATUS_ID, FILE_STATUS, sameId, type VaultFile, type VaultList } from './vaultRecords';

/** Description, folder name and file name run together, trimmed and lower-cased. */
export function searchIndexOf(file: VaultFile, folderName: string | null | undefined): string {
  return `${(file.description ?? '').trim()}${(folderName ?? '').trim()}${(file.name ?? '').trim()}`.toLowerCase();
}

function newerUploadFirst(a: VaultFile, b: VaultFile): number {
  const x = a.date_uploaded ?? '';
  const y = b.date_uploaded ?? '';
  return x < y ? 1 : x > y ? -1 : 0;
}

/**
 * Global search: a file matches when its search index holds the whole term; a folder stays when it has
 * matching files or its name holds the term. Folders sorted like the vault list, files newest upload
 * first, every result file shown as available.
 */
export function globalVaultSearch(list: VaultList, term: string): VaultList {
  const needle = term.toLowerCase();
  const result: VaultList = [];
  for (const folder of list) {
    const files: VaultFile[] = [];
    for (const file of folder.files) {
      const searchIndex = searchIndexOf(file, folder.name);
      if (searchIndex.includes(needle)) {
        files.push({ ...file, searchIndex, status: { status_id: ACTIONABLE_STATUS_ID, description: FILE_STATUS.available } });
      }
    }
    if (files.length || (folder.name ?? '').toLowerCase().includes(needle)) {
      result.push({ ...folder, files: files.sort(newerUploadFirst) });
    }
  }
  return sortFolders(result);
}

/** Whether a result folder belongs under "Folders" (its name holds the term) rather than "Files". */
export function folderNameMatches(folderName: string | null | undefined, term: string): boolean {
  return (folderName ?? '').toLowerCase().includes(term.toLowerCase());
}

/** In-folder search: every blank-separated word is in the name or the description; listed ids always match. */
export function matchesFolderSearch(file: VaultFile, term: string, alwaysShown: readonly string[] = []): boolean {
  if (alwaysShown.some((id) => sameId(id, file.file_id))) return true;
  const name = (file.name ?? '').toLowerCase();
  const description = (file.description ?? '').toLowerCase();
  return term
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean)
    .every((word) => name.includes(word) || description.includes(word));
}

export function filterFolderFiles(files: VaultFile[], term: string, alwaysShown: readonly string[] = []): VaultFile[] {
  return term.trim() === '' ? files : files.filter((f) => matchesFolderSearch(f, term, alwaysShown));
}
