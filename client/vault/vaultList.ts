// The edits of the cached vault list. Each returns a new list and leaves its input untouched, so the
// previous value can be put back when a request fails. Kept free of the cache and the store so that
// every rule can be tested on plain values.
import { isClientMadeId } from './fileIds';
import { folderFileCount, sameId, type RecordId, type RemovedFileRef, type VaultFile, type VaultFolder, type VaultList } from './vaultRecords';

function hasName(folder: VaultFolder): boolean {
  return typeof folder.name === 'string' && folder.name !== '';
}

/** Folders without a name lead; the others follow by lower-cased name. Equal names keep their order. */
export function compareFolders(a: VaultFolder, b: VaultFolder): number {
  const aNamed = hasName(a);
  const bNamed = hasName(b);
  if (!aNamed || !bNamed) return aNamed === bNamed ? 0 : aNamed ? 1 : -1;
  const x = (a.name as string).toLowerCase();
  const y = (b.name as string).toLowerCase();
  return x < y ? -1 : x > y ? 1 : 0;
}

/** What a screen sees: the cached folders sorted; the cached value keeps the order of adding. */
export function sortFolders(list: VaultList): VaultList {
  return [...list].sort(compareFolders);
}

/** Every file carries its folder's `category_id` (the service nests files without it). */
export function withCategoryIds(list: VaultList): VaultList {
  return list.map((folder) => {
    const files = Array.isArray(folder.files) ? folder.files : [];
    if (files === folder.files && files.every((f) => sameId(f.category_id, folder.category_id))) return folder;
    return { ...folder, files: files.map((f) => (sameId(f.category_id, folder.category_id) ? f : { ...f, category_id: folder.category_id })) };
  });
}

function indexOfFolder(list: VaultList, categoryId: RecordId): number {
  return list.findIndex((folder) => sameId(folder.category_id, categoryId));
}

function replaceAt(list: VaultList, index: number, folder: VaultFolder): VaultList {
  const next = list.slice();
  next[index] = folder;
  return next;
}

/** Operation 1: new folders join at the end, empty; those already listed are dropped. */
export function addFolders(list: VaultList, folders: VaultFolder[]): VaultList {
  const known = new Set(list.map((f) => String(f.category_id)));
  const added: VaultFolder[] = [];
  for (const folder of folders) {
    const id = String(folder.category_id);
    if (known.has(id)) continue;
    known.add(id);
    added.push({ ...folder, file_count: 0, files: [] });
  }
  return added.length === 0 ? list : [...list, ...added];
}

/** Operation 2 (the selection is the caller's). */
export function removeFolder(list: VaultList, categoryId: string): VaultList {
  const index = indexOfFolder(list, categoryId);
  return index < 0 ? list : list.filter((_, i) => i !== index);
}

/** Operation 3. */
export function renameFolder(list: VaultList, categoryId: string, name: string): VaultList {
  const index = indexOfFolder(list, categoryId);
  if (index < 0) return list;
  const folder = list[index];
  return replaceAt(list, index, { ...folder, name });
}

export interface MergeOptions {
  /** The created records of an upload batch take the places of their optimistic entries. */
  replaceOptimisticFiles?: boolean;
}

export interface MergeResult {
  list: VaultList;
  categoryId: string;
  /** The folder's number of files afterwards. */
  fileCount: number;
}

// The entry a record belongs to: the first with the same service id, or the optimistic entry of the
// same upload. Correlation ids are compared when the record has one, so two uploads of one name are
// not confused. Entries are indexed once per merge, so a merge of many records (a delta pull) does
// not search the whole folder for each of them.
class EntryIndex {
  /** First position of each id the records carry. */
  private readonly byId = new Map<string, number>();
  /** Positions of optimistic entries named like a record, in order; there are few. */
  private readonly optimistic: number[] = [];
  private readonly wanted: Set<string>;

  constructor(
    private readonly files: VaultFile[],
    records: readonly VaultFile[],
  ) {
    this.wanted = new Set(records.map((r) => String(r.file_id)));
    const names = new Set(records.map((r) => r.name));
    // One pass, cheapest tests first: this runs over every file of the folder.
    files.forEach((entry, i) => {
      if (entry.file_id === undefined || entry.file_id === null) return;
      const id = String(entry.file_id);
      if (this.wanted.has(id) && !this.byId.has(id)) this.byId.set(id, i);
      if (entry.correlation_id && names.has(entry.name) && isClientMadeId(entry.file_id)) this.optimistic.push(i);
    });
  }

  find(record: VaultFile): number {
    const byId = this.byId.get(String(record.file_id)) ?? -1;
    const upload = this.optimistic.find((i) => {
      const entry = this.files[i];
      return entry.name === record.name && (!record.correlation_id || sameId(entry.correlation_id, record.correlation_id));
    });
    if (upload === undefined) return byId;
    return byId < 0 ? upload : Math.min(byId, upload);
  }

  /** The entry at `at` has been replaced by `entry`. */
  replaced(at: number, previous: VaultFile, entry: VaultFile): void {
    const oldId = String(previous.file_id);
    if (this.byId.get(oldId) === at && oldId !== String(entry.file_id)) {
      this.byId.delete(oldId);
      const next = this.files.findIndex((f, i) => i !== at && String(f.file_id) === oldId);
      if (next >= 0) this.byId.set(oldId, next);
    }
    const slot = this.optimistic.indexOf(at);
    if (slot >= 0 && !(entry.correlation_id && isClientMadeId(entry.file_id))) this.optimistic.splice(slot, 1);
    const id = String(entry.file_id);
    const known = this.byId.get(id);
    if (this.wanted.has(id) && (known === undefined || at < known)) this.byId.set(id, at);
  }
}

function replacement(entry: VaultFile, record: VaultFile, categoryId: string, replaceOptimistic: boolean): VaultFile {
  const kept = {
    category_id: categoryId,
    date_requested: entry.date_requested ?? record.date_requested,
    correlation_id: entry.correlation_id ?? record.correlation_id,
  };
  if (!replaceOptimistic) return { ...record, ...kept };
  const announced = entry.pending_service_record;
  if (announced && sameId(announced.file_id, record.file_id)) return { ...record, ...announced, ...kept };
  return { ...record, ...kept, status: entry.status, has_thumbnail: entry.has_thumbnail };
}

/**
 * Operation 4: merges records of one folder (the first record's) into it. A record replaces its entry,
 * except that an optimistic entry is only replaced with `replaceOptimisticFiles` (until then the
 * record is kept on the entry); a record without an entry is put at the front. Undefined when the
 * folder is not listed.
 */
export function mergeFiles(list: VaultList, records: VaultFile[], options: MergeOptions = {}): MergeResult | undefined {
  const first = records[0];
  if (!first) return undefined;
  const index = indexOfFolder(list, first.category_id);
  if (index < 0) return undefined;
  const folder = list[index];
  const categoryId = folder.category_id;
  const replaceOptimistic = options.replaceOptimisticFiles === true;
  const files = folder.files.slice();
  const entries = new EntryIndex(files, records);
  // Records without an entry, in arrival order; each goes to the front, so a later one leads and a
  // record arriving again replaces its own inserted entry, which stands before every other.
  const inserted: VaultFile[] = [];
  const insertedAt = new Map<string, number>();
  for (const record of records) {
    const again = insertedAt.get(String(record.file_id));
    if (again !== undefined) {
      inserted[again] = replacement(inserted[again], record, categoryId, replaceOptimistic);
      continue;
    }
    const at = entries.find(record);
    if (at < 0) {
      insertedAt.set(String(record.file_id), inserted.length);
      inserted.push({ ...record, category_id: categoryId });
      continue;
    }
    const entry = files[at];
    files[at] =
      isClientMadeId(entry.file_id) && !replaceOptimistic
        ? { ...entry, pending_service_record: record }
        : replacement(entry, record, categoryId, replaceOptimistic);
    entries.replaced(at, entry, files[at]);
  }
  const merged = inserted.length ? [...inserted.reverse(), ...files] : files;
  const next: VaultFolder = { ...folder, files: merged };
  if (inserted.length) next.file_count = merged.length;
  return { list: replaceAt(list, index, next), categoryId, fileCount: merged.length };
}

/** Optimistic records go to the front of their folder, whose `file_count` grows by their number. */
export function addOptimisticFiles(list: VaultList, categoryId: string, records: VaultFile[]): VaultList {
  const index = indexOfFolder(list, categoryId);
  if (index < 0 || records.length === 0) return list;
  const folder = list[index];
  return replaceAt(list, index, {
    ...folder,
    files: [...records.map((r) => ({ ...r, category_id: folder.category_id })), ...folder.files],
    file_count: folderFileCount(folder) + records.length,
  });
}

export type CountRule = 'remaining' | 'decrement';

/**
 * Operation 6 (`remaining`: the count becomes the number of files left) and the local delete of
 * one file (`decrement`: the count drops by one). Unchanged when the file is not in its folder.
 */
export function removeFile(list: VaultList, ref: Pick<RemovedFileRef, 'category_id' | 'file_id'>, rule: CountRule = 'remaining'): VaultList {
  const index = indexOfFolder(list, ref.category_id);
  if (index < 0) return list;
  const folder = list[index];
  const files = folder.files.filter((f) => !sameId(f.file_id, ref.file_id));
  if (files.length === folder.files.length) return list;
  const fileCount = rule === 'remaining' ? files.length : Math.max(folderFileCount(folder, folder.files.length) - 1, 0);
  return replaceAt(list, index, { ...folder, files, file_count: fileCount });
}

/** The local delete of several files: they leave every folder; the counts stay as they are. */
export function removeFilesEverywhere(list: VaultList, fileIds: string[]): VaultList {
  const ids = new Set(fileIds.map(String));
  let changed = false;
  const next = list.map((folder) => {
    const files = folder.files.filter((f) => !ids.has(String(f.file_id)));
    if (files.length === folder.files.length) return folder;
    changed = true;
    return { ...folder, files };
  });
  return changed ? next : list;
}

export function findFolder(list: VaultList | undefined, categoryId: RecordId): VaultFolder | undefined {
  if (!list) return undefined;
  const index = indexOfFolder(list, categoryId);
  return index < 0 ? undefined : list[index];
}
