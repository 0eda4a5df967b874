import { describe, expect, it } from 'vitest';
import { filterFolderFiles, folderNameMatches, globalVaultSearch, matchesFolderSearch } from './search';
import type { VaultList } from './vaultRecords';

const list: VaultList = [
  { category_id: 'f1', name: 'Taxes', files: [
    { file_id: 'a', name: 'return.pdf', description: ' Federal ', date_uploaded: '2026-01-01', status: { status_id: 2, description: 'Processing' } },
    { file_id: 'b', name: 'receipt.png', description: '', date_uploaded: '2026-06-01' },
  ] },
  { category_id: 'f2', name: 'Medical', files: [{ file_id: 'c', name: 'xray.png', description: 'knee' }] },
  { category_id: 'f3', name: 'Federal forms', files: [] },
  { category_id: 'f4', name: null, files: [{ file_id: 'd', name: 'federal-id.jpg' }] },
];

describe('global search', () => {
  it('matches the whole term in description + folder name + file name run together', () => {
    // "federaltaxes" spans the end of the description and the folder name.
    const result = globalVaultSearch(list, 'FederalTaxes');
    expect(result.map((f) => [f.category_id, f.files.map((x) => x.file_id)])).toEqual([['f1', ['a']]]);
  });

  it('keeps folders whose name matches, sorts folders like the vault list and files newest upload first, all shown available', () => {
    const result = globalVaultSearch(list, 're');
    expect(result.map((f) => [f.category_id, f.files.map((x) => x.file_id)])).toEqual([
      ['f1', ['b', 'a']],
    ]);
    const federal = globalVaultSearch(list, 'federal');
    expect(federal.map((f) => f.category_id)).toEqual(['f4', 'f3', 'f1']);
    expect(federal.flatMap((f) => f.files).every((f) => f.status?.description === 'Available' && f.status.status_id === 4)).toBe(true);
    expect(federal.find((f) => f.category_id === 'f1')?.files[0]?.searchIndex).toBe('federaltaxesreturn.pdf');
    expect(folderNameMatches('Federal forms', 'FED')).toBe(true);
  });
});

describe('in-folder search', () => {
  const files = list[0]?.files ?? [];
  it('needs every blank-separated word in the name or the description', () => {
    expect(matchesFolderSearch(files[0], 'federal  RETURN')).toBe(true);
    expect(matchesFolderSearch(files[0], 'federal receipt')).toBe(false);
    expect(filterFolderFiles(files, 'png').map((f) => f.file_id)).toEqual(['b']);
    expect(filterFolderFiles(files, '  ').map((f) => f.file_id)).toEqual(['a', 'b']);
  });

  it('always shows files whose details were just edited', () => {
    expect(filterFolderFiles(files, 'nothing', ['a']).map((f) => f.file_id)).toEqual(['a']);
  });
});
