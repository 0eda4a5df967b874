// Rules of the folder forms: suggestions, the names a "Create Folder(s)" save sends, move targets, sizes.
import { isServiceError } from '../../../core/http/httpClient';
import { sameId, type TemplateFolder, type VaultFolder, type VaultList } from '../../vaultRecords';

export const UNTITLED_FOLDER = 'Untitled Category';

export function folderTitle(folder: Pick<VaultFolder, 'name'>): string {
  return folder.name ? folder.name : UNTITLED_FOLDER;
}

/** Template folders not already present under the same name (letter case counts). */
export function folderSuggestions(templates: readonly TemplateFolder[], folders: readonly VaultFolder[]): TemplateFolder[] {
  const names = new Set(folders.map((f) => f.name ?? ''));
  return templates.filter((t) => !names.has(t.template_name));
}

/** Ticked custom names first, then the ticked suggestions: "Most Common" before "Other", each in list order. */
export function chosenFolderNames(
  custom: readonly { name: string; ticked: boolean }[],
  suggestions: readonly TemplateFolder[],
  tickedIds: ReadonlySet<string>,
): string[] {
  const ticked = (t: TemplateFolder) => tickedIds.has(String(t.template_category_id));
  return [
    ...custom.filter((c) => c.ticked).map((c) => c.name),
    ...suggestions.filter((t) => t.is_common && ticked(t)).map((t) => t.template_name),
    ...suggestions.filter((t) => !t.is_common && ticked(t)).map((t) => t.template_name),
  ];
}

/** The folders a file can be moved or saved to: named, matching the search, not the folder it is in. */
export function moveTargets(list: VaultList, term: string, excludedCategoryId?: string | null): VaultFolder[] {
  const needle = term.toLowerCase();
  return list.filter(
    (f) => !!f.name && f.name.toLowerCase().includes(needle) && !(excludedCategoryId && sameId(f.category_id, excludedCategoryId)),
  );
}

export function folderSize(folder: Pick<VaultFolder, 'files'>): number {
  return folder.files.reduce((sum, f) => sum + (typeof f.size === 'number' && Number.isFinite(f.size) ? f.size : 0), 0);
}

/** The service's `message` when it sent one, else the error's own text. */
export function errorMessage(error: unknown): string {
  if (isServiceError(error)) {
    const message = error.response?.data?.message;
    if (typeof message === 'string' && message) return message;
  }
  return error instanceof Error ? error.message : String(error);
}
