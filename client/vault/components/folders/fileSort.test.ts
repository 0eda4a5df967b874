import { describe, expect, it } from 'vitest';
import type { VaultFile } from '../../vaultRecords';
import { sortButtonLabel, sortFiles, type FileSortOrder } from './fileSort';

const files: VaultFile[] = [
  { file_id: 'a', name: 'beta.pdf', size: 300, date_uploaded: '2026-01-02T00:00:00Z' },
  { file_id: 'b', name: 'Alpha.pdf', size: 100, date_uploaded: '2026-01-05T00:00:00Z', date_updated: '2026-02-01T00:00:00Z' },
  // Asked for later than the others arrived: the request date counts first.
  { file_id: 'c', name: 'ähnlich.pdf', size: 200, date_requested: '2026-03-01T00:00:00Z', date_uploaded: '2026-01-01T00:00:00Z' },
  { file_id: 'd', name: 'gamma.pdf', size: 50, date_uploaded: '2026-01-03T00:00:00Z', date_last_updated: '2026-01-10T00:00:00Z', date_updated: '2026-05-01T00:00:00Z' },
];

describe('sortFiles', () => {
  const cases: [FileSortOrder, string[]][] = [
    // Locale collation: case and accents do not split the alphabet.
    ['name:asc', ['c', 'b', 'a', 'd']],
    ['name:desc', ['d', 'a', 'b', 'c']],
    ['createdDate', ['c', 'b', 'd', 'a']],
    // d's own last-update date wins over its date_updated; files without a change date come last, in their order.
    ['lastModified', ['b', 'd', 'a', 'c']],
    ['size:desc', ['a', 'c', 'b', 'd']],
    ['size:asc', ['d', 'b', 'c', 'a']],
  ];
  it.each(cases)('%s', (order, ids) => {
    expect(sortFiles(files, order).map((f) => f.file_id)).toEqual(ids);
  });

  it('leaves its input alone', () => {
    const before = files.map((f) => f.file_id);
    sortFiles(files, 'size:asc');
    expect(files.map((f) => f.file_id)).toEqual(before);
  });

  it('labels the button with the long names', () => {
    expect(sortButtonLabel('size:desc')).toBe('File Size: Largest to Smallest');
    expect(sortButtonLabel('name:asc')).toBe('Name: A To Z');
  });
});
