// The six orders of a folder's files.
import type { VaultFile } from '../../vaultRecords';

export type FileSortOrder = 'name:asc' | 'name:desc' | 'createdDate' | 'lastModified' | 'size:desc' | 'size:asc';

export const DEFAULT_FILE_SORT: FileSortOrder = 'createdDate';

export interface FileSortOption {
  value: FileSortOrder;
  menuLabel: string;
  buttonLabel: string;
}

export const FILE_SORT_OPTIONS: readonly FileSortOption[] = [
  { value: 'name:asc', menuLabel: 'A to Z', buttonLabel: 'Name: A To Z' },
  { value: 'name:desc', menuLabel: 'Z to A', buttonLabel: 'Name: Z To A' },
  { value: 'createdDate', menuLabel: 'Created Date', buttonLabel: 'Created Date' },
  { value: 'lastModified', menuLabel: 'Last Modified', buttonLabel: 'Last Modified' },
  { value: 'size:desc', menuLabel: 'Largest to smallest', buttonLabel: 'File Size: Largest to Smallest' },
  { value: 'size:asc', menuLabel: 'Smallest to largest', buttonLabel: 'File Size: Smallest to Largest' },
];

export function sortButtonLabel(order: FileSortOrder): string {
  return FILE_SORT_OPTIONS.find((o) => o.value === order)?.buttonLabel ?? '';
}

const collator = new Intl.Collator();

/** Timestamps are ISO texts: comparing the strings puts the newer one first. */
function newerFirst(a: string | undefined, b: string | undefined): number {
  const x = a ?? '';
  const y = b ?? '';
  return x < y ? 1 : x > y ? -1 : 0;
}

function changeDate(file: VaultFile): string | undefined {
  return file.date_last_updated || file.date_updated || undefined;
}

const COMPARE: Record<FileSortOrder, (a: VaultFile, b: VaultFile) => number> = {
  'name:asc': (a, b) => collator.compare(a.name ?? '', b.name ?? ''),
  'name:desc': (a, b) => collator.compare(b.name ?? '', a.name ?? ''),
  createdDate: (a, b) => newerFirst(a.date_requested || a.date_uploaded, b.date_requested || b.date_uploaded),
  lastModified: (a, b) => {
    const x = changeDate(a);
    const y = changeDate(b);
    if (!x || !y) return x ? -1 : y ? 1 : 0;
    return newerFirst(x, y);
  },
  'size:desc': (a, b) => (b.size ?? 0) - (a.size ?? 0),
  'size:asc': (a, b) => (a.size ?? 0) - (b.size ?? 0),
};

/** A sorted copy; files that compare equal keep their order. */
export function sortFiles(files: readonly VaultFile[], order: FileSortOrder): VaultFile[] {
  return [...files].sort(COMPARE[order]);
}
