import { describe, expect, it } from 'vitest';
import {
  addFolders,
  addOptimisticFiles,
  mergeFiles,
  removeFile,
  removeFilesEverywhere,
  sortFolders,
  withCategoryIds,
} from './vaultList';
import type { VaultFile, VaultFolder, VaultList } from './vaultRecords';

const CID_A = '3f2b8c1e-8d4a-4c2b-9e1f-0a1b2c3d4e5f';
const CID_B = '7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d';
const waiting = { status_id: 4, description: 'Waiting for Contents' };
const available = { status_id: 4, description: 'Available' };

function folder(category_id: string, files: VaultFile[] = [], name: string | null = category_id): VaultFolder {
  return { category_id, name, file_count: files.length, files: files.map((f) => ({ ...f, category_id })) };
}

function optimistic(correlationId: string, name: string): VaultFile {
  return { file_id: correlationId, correlation_id: correlationId, name, status: waiting, has_thumbnail: true, date_requested: '2026-12-14T10:00:00.000Z' };
}

function ids(list: VaultList, categoryId = 'f1'): string[] {
  return list.find((f) => f.category_id === categoryId)?.files.map((f) => f.file_id) ?? [];
}

describe('folder order', () => {
  it('puts folders without a name first, then sorts by lower-cased name, keeping equal names in order', () => {
    const list = [folder('1', [], 'beta'), folder('2', [], 'Alpha'), folder('3', [], null), folder('4', [], 'alpha'), folder('5', [], '')];
    expect(sortFolders(list).map((f) => f.category_id)).toEqual(['3', '5', '2', '4', '1']);
    expect(list.map((f) => f.category_id)).toEqual(['1', '2', '3', '4', '5']);
  });
});

describe('reading the list', () => {
  it('copies the folder id into every file', () => {
    const list = withCategoryIds([{ category_id: 'f1', name: 'a', files: [{ file_id: 'x' }] }]);
    expect(list[0]?.files[0]?.category_id).toBe('f1');
  });
});

describe('adding folders', () => {
  it('appends new folders empty and drops those already listed', () => {
    const list = [folder('f1', [{ file_id: 'x' }])];
    const next = addFolders(list, [
      { category_id: 'f1', name: 'again', files: [] },
      { category_id: 'f2', name: 'new', file_count: '7', files: [{ file_id: 'y' }] },
      { category_id: 'f2', name: 'twice', files: [] },
    ]);
    expect(next.map((f) => [f.category_id, f.name, f.file_count, f.files.length])).toEqual([
      ['f1', 'f1', 1, 1],
      ['f2', 'new', 0, 0],
    ]);
  });
});

describe('merging files', () => {
  const service = (file_id: string, name: string, extra: Partial<VaultFile> = {}): VaultFile => ({
    file_id,
    name,
    category_id: 'f1',
    status: available,
    ...extra,
  });

  it.each([
    {
      case: 'a new record goes to the front',
      files: [service('s1', 'a.pdf')],
      records: [service('s2', 'b.pdf')],
      replace: false,
      expected: ['s2', 's1'],
    },
    {
      case: 'a record replaces its entry with the same id',
      files: [service('s1', 'a.pdf'), service('s2', 'b.pdf')],
      records: [service('s2', 'renamed.pdf')],
      replace: false,
      expected: ['s1', 's2'],
    },
    {
      case: 'an optimistic entry stays while the batch runs',
      files: [optimistic(CID_A, 'a.pdf')],
      records: [service('s1', 'a.pdf', { correlation_id: CID_A })],
      replace: false,
      expected: [CID_A],
    },
    {
      case: 'the created record takes the optimistic entry of the same correlation id and name',
      files: [optimistic(CID_A, 'a.pdf'), optimistic(CID_B, 'b.pdf')],
      records: [service('s2', 'b.pdf', { correlation_id: CID_B }), service('s1', 'a.pdf', { correlation_id: CID_A })],
      replace: true,
      expected: ['s1', 's2'],
    },
    {
      case: 'same name but another upload: not matched',
      files: [optimistic(CID_A, 'a.pdf')],
      records: [service('s9', 'a.pdf', { correlation_id: CID_B })],
      replace: true,
      expected: ['s9', CID_A],
    },
    {
      case: 'a record without a correlation id matches an optimistic entry by name',
      files: [optimistic(CID_A, 'a.pdf')],
      records: [service('s1', 'a.pdf')],
      replace: true,
      expected: ['s1'],
    },
    {
      case: 'an entry without a correlation id is not taken by name',
      files: [{ ...optimistic(CID_A, 'a.pdf'), correlation_id: undefined }],
      records: [service('s1', 'a.pdf')],
      replace: true,
      expected: ['s1', CID_A],
    },
  ])('$case', ({ files, records, replace, expected }) => {
    const result = mergeFiles([folder('f1', files)], records, { replaceOptimisticFiles: replace });
    expect(result && ids(result.list)).toEqual(expected);
    expect(result?.fileCount).toBe(expected.length);
  });

  it('keeps the entry date_requested and correlation id, and with replaceOptimisticFiles its status and thumbnail flag', () => {
    const created = { file_id: 's1', name: 'a.png', category_id: 'f1', status: { status_id: 1, description: 'Waiting for Contents' }, has_thumbnail: false, correlation_id: CID_A, date_requested: 'service' };
    const result = mergeFiles([folder('f1', [optimistic(CID_A, 'a.png')])], [created], { replaceOptimisticFiles: true });
    expect(result?.list[0]?.files[0]).toEqual({
      ...created,
      status: waiting,
      has_thumbnail: true,
      date_requested: '2026-12-14T10:00:00.000Z',
    });
  });

  it('with replaceOptimisticFiles a service entry (the list was fetched again meanwhile) keeps its newer status', () => {
    const fetched = { file_id: 's1', name: 'a.png', category_id: 'f1', correlation_id: CID_A, status: available, has_thumbnail: true };
    const created = { ...fetched, status: waiting, has_thumbnail: false };
    const result = mergeFiles([folder('f1', [fetched])], [created], { replaceOptimisticFiles: true });
    expect(result?.list[0]?.files[0]).toMatchObject({ status: available, has_thumbnail: true });
  });

  it('a status announced while the entry was optimistic is applied when the created record arrives', () => {
    const list = [folder('f1', [optimistic(CID_A, 'a.png')])];
    const announced = { file_id: 's1', name: 'a.png', category_id: 'f1', correlation_id: CID_A, status: available, has_thumbnail: true };
    const held = mergeFiles(list, [announced]);
    expect(held && ids(held.list)).toEqual([CID_A]);
    const created = { file_id: 's1', name: 'a.png', category_id: 'f1', correlation_id: CID_A, status: waiting, has_thumbnail: false };
    const result = held && mergeFiles(held.list, [created], { replaceOptimisticFiles: true });
    expect(result?.list[0]?.files[0]).toMatchObject({ file_id: 's1', status: available, has_thumbnail: true, date_requested: '2026-12-14T10:00:00.000Z' });
    expect(result?.list[0]?.files[0]?.pending_service_record).toBeUndefined();
  });

  it('changes nothing for a folder that is not listed', () => {
    expect(mergeFiles([folder('f1')], [{ file_id: 's1', category_id: 'other' }])).toBeUndefined();
  });

  it('lets the folder count follow inserted files and leaves the input list untouched', () => {
    const list = [folder('f1', [{ file_id: 's1' }])];
    const result = mergeFiles(list, [{ file_id: 's2', category_id: 'f1' }]);
    expect(result?.list[0]?.file_count).toBe(2);
    expect(list[0]?.files).toHaveLength(1);
  });

  it('is idempotent for a record that arrives twice', () => {
    const record = { file_id: 's2', category_id: 'f1', name: 'b' };
    const once = mergeFiles([folder('f1', [{ file_id: 's1' }])], [record]);
    const twice = once && mergeFiles(once.list, [record]);
    expect(twice && ids(twice.list)).toEqual(['s2', 's1']);
  });
});

describe('merging many records at once', () => {
  // Whatever order and mix of records a pull or a batch brings, merging them together gives what
  // merging them one at a time gives.
  const start = () => [
    folder('f1', [optimistic(CID_A, 'a.png'), { file_id: 's1', name: 'x.pdf' }, optimistic(CID_B, 'a.png'), { file_id: 's2', name: 'y.pdf' }]),
  ];
  it.each([
    ['service records of listed and new files', [{ file_id: 's2', name: 'y2.pdf' }, { file_id: 'n1', name: 'n.pdf' }, { file_id: 's1', name: 'x2.pdf' }]],
    ['a created record, then a later record with its new id', [{ file_id: 's9', correlation_id: CID_A, name: 'a.png' }, { file_id: 's9', name: 'a.png', status: available }]],
    ['two uploads of one name told apart by correlation id', [{ file_id: 's8', correlation_id: CID_B, name: 'a.png' }, { file_id: 's7', correlation_id: CID_A, name: 'a.png' }]],
    ['the same new record twice', [{ file_id: 'n1', name: 'n.pdf' }, { file_id: 'n1', name: 'n.pdf', description: 'again' }]],
  ] as [string, VaultFile[]][])('%s', (_name, records) => {
    const withCategory = records.map((r) => ({ ...r, category_id: 'f1' }));
    for (const options of [{}, { replaceOptimisticFiles: true }]) {
      const together = mergeFiles(start(), withCategory, options)?.list;
      const oneByOne = withCategory.reduce((list, record) => mergeFiles(list, [record], options)?.list ?? list, start());
      expect(together).toEqual(oneByOne);
    }
  });
});

describe('optimistic records', () => {
  it('go to the front and raise the parsed count', () => {
    const list = [{ ...folder('f1', [{ file_id: 's1' }]), file_count: '1' }];
    const next = addOptimisticFiles(list, 'f1', [optimistic(CID_A, 'a'), optimistic(CID_B, 'b')]);
    expect(ids(next)).toEqual([CID_A, CID_B, 's1']);
    expect(next[0]?.file_count).toBe(3);
    expect(addOptimisticFiles(list, 'missing', [optimistic(CID_A, 'a')])).toBe(list);
  });
});

describe('removing files', () => {
  const list = [{ ...folder('f1', [{ file_id: 's1' }, { file_id: 's2' }]), file_count: 5 }, folder('f2', [{ file_id: 's3' }])];

  it('one removal: the count becomes the number left, or drops by one for a local delete', () => {
    expect(removeFile(list, { category_id: 'f1', file_id: 's1' })[0]).toMatchObject({ file_count: 1 });
    expect(removeFile(list, { category_id: 'f1', file_id: 's1' }, 'decrement')[0]).toMatchObject({ file_count: 4 });
    expect(removeFile(list, { category_id: 'f1', file_id: 'nope' })).toBe(list);
  });

  it('several: leave every folder with the counts as they were', () => {
    const next = removeFilesEverywhere(list, ['s2', 's3']);
    expect(next.map((f) => [f.files.map((x) => x.file_id), f.file_count])).toEqual([
      [['s1'], 5],
      [[], 1],
    ]);
  });
});
