import { QueryClient } from '@tanstack/react-query';
import { notifications } from '@mantine/notifications';
import axios from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { mutationKeys, queryKeys } from '../core/state/queryKeys';
import { deferred, fakeAdapter, type Answer } from '../test/fakeAdapter';
import { createVaultFolderOperations, runRegisteredMutation } from './api/folderOperations';
import { registerVaultOperations } from './api/registerVaultOperations';
import { VaultService } from './api/vaultService';
import { fetchAndApplyDeltas, isAfter, localTimestamp, type DeltaPullDeps } from './deltaPull';
import type { VaultList } from './vaultRecords';

const SINCE = '2026-12-14T10:00:00+00:00';
const LATER = '2026-12-14T10:05:00+00:00';
const EARLIER = '2026-12-01T08:00:00+00:00';

function vault(): VaultList {
  return [
    { category_id: 'f1', name: 'Taxes', file_count: 2, files: [
      { file_id: 's1', category_id: 'f1', name: 'a.pdf', status: { status_id: 2, description: 'Processing' } },
      { file_id: 's2', category_id: 'f1', name: 'b.pdf' },
    ] },
    { category_id: 'f2', name: 'Medical', file_count: 0, files: [] },
  ];
}

function setUp(delta: unknown, lastPulledAt: string | null = SINCE) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const fullFetch = vi.fn(() => Promise.resolve(vault()));
  client.setQueryDefaults(['getVaultFiles'], { queryFn: fullFetch });
  client.setQueryData(queryKeys.getVaultFiles(), vault());
  const stored = { value: lastPulledAt };
  const getDelta = vi.fn((_since: string) => Promise.resolve(delta));
  const deps: DeltaPullDeps = {
    client,
    getDelta,
    lastPulledAt: () => stored.value,
    setLastPulledAt: (value) => {
      stored.value = value;
    },
    now: () => 'NOW',
  };
  const list = () => client.getQueryData<VaultList>(queryKeys.getVaultFiles());
  return { client, deps, getDelta, fullFetch, stored, list };
}

beforeEach(() => {
  vi.spyOn(notifications, 'show').mockReturnValue('toast');
});

describe('delta pull', () => {
  it('without a stored timestamp only stores the current time', async () => {
    const { deps, getDelta, stored } = setUp({ files: [], categories: [] }, null);
    await fetchAndApplyDeltas(deps);
    expect(getDelta).not.toHaveBeenCalled();
    expect(stored.value).toBe('NOW');
  });

  it('removes files with date_removed, merges processed ones and ignores those still uploading', async () => {
    const { deps, getDelta, list, stored } = setUp({
      files: [
        { category_id: 'f1', files: [
          { file_id: 's2', name: 'b.pdf', date_removed: LATER },
          { file_id: 's1', name: 'a.pdf', date_processed: LATER, status: { status_id: 4, description: 'Available' } },
          { file_id: 's3', name: 'c.pdf', date_last_updated: LATER },
        ] },
        { category_id: 'f2', files: [{ file_id: 's4', name: 'd.png', date_processed: LATER, date_last_updated: LATER }] },
      ],
      categories: [],
    });
    await fetchAndApplyDeltas(deps);
    expect(getDelta).toHaveBeenCalledWith(SINCE);
    expect(list()?.[0]?.files.map((f) => [f.file_id, f.status?.description])).toEqual([['s1', 'Available']]);
    expect(list()?.[0]?.file_count).toBe(1);
    expect(list()?.[1]?.files.map((f) => [f.file_id, f.category_id])).toEqual([['s4', 'f2']]);
    expect(stored.value).toBe('NOW');
  });

  it('a moved file refetches the whole list instead of applying file changes; folder changes still apply', async () => {
    const { deps, list, fullFetch } = setUp({
      files: [{ category_id: 'f2', files: [
        { file_id: 's1', date_category_updated: LATER, date_processed: LATER },
        { file_id: 's2', date_removed: LATER },
      ] }],
      categories: [{ category_id: 'f2', name: 'Health', date_created: EARLIER }],
    });
    await fetchAndApplyDeltas(deps);
    expect(fullFetch).toHaveBeenCalledTimes(1);
    expect(list()?.find((f) => f.category_id === 'f2')?.name).toBe('Health');
  });

  it('adds folders created since the last pull, renames the others and removes those with date_removed', async () => {
    const { deps, list } = setUp({
      files: [],
      categories: [
        { category_id: 'new', name: 'Pets', date_created: LATER },
        { category_id: 'f1', name: 'Taxes 2026', date_created: EARLIER },
        { category_id: 'f2', name: 'Medical', date_created: EARLIER, date_removed: LATER },
        { category_id: 'brief', name: 'Gone', date_created: LATER, date_removed: LATER },
      ],
    });
    await fetchAndApplyDeltas(deps);
    expect(list()?.map((f) => [f.category_id, f.name, f.files.length])).toEqual([
      ['f1', 'Taxes 2026', 2],
      ['new', 'Pets', 0],
    ]);
  });

  it('keeps the timestamp when the pull fails, and survives a malformed answer', async () => {
    const { deps, getDelta, stored } = setUp(null);
    getDelta.mockRejectedValueOnce(new Error('offline'));
    await expect(fetchAndApplyDeltas(deps)).rejects.toThrow('offline');
    expect(stored.value).toBe(SINCE);
    await fetchAndApplyDeltas(deps);
    expect(stored.value).toBe('NOW');
  });
});

describe('timestamps', () => {
  it('compare in time order across offsets', () => {
    expect(isAfter('2026-12-14T11:00:00+01:00', '2026-12-14T09:59:59Z')).toBe(true);
    expect(isAfter('2026-12-14T10:00:00+01:00', '2026-12-14T09:59:59Z')).toBe(false);
  });

  it('the stored time is local time with its offset', () => {
    expect(localTimestamp()).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
  });
});

describe('a pull answered after a local change', () => {
  // The old records a pull that started before the local change would bring.
  const oldFile = { file_id: 's1', name: 'a.pdf', date_processed: EARLIER, status: { status_id: 4, description: 'Available' } };
  const oldAnswer = {
    files: [{ category_id: 'f1', files: [oldFile] }],
    categories: [
      { category_id: 'f1', name: 'Taxes', date_created: EARLIER },
      { category_id: 'f2', name: 'Medical', date_created: LATER },
    ],
  };

  function withService() {
    const local = deferred<Answer>();
    const { adapter, seen } = fakeAdapter(() => local.promise);
    const service = new VaultService('http://vault', 'http://storage', axios.create({ adapter }));
    const setup = setUp(null);
    registerVaultOperations(setup.client, service);
    const pull = deferred<unknown>();
    setup.getDelta.mockReturnValueOnce(pull.promise);
    const operations = createVaultFolderOperations(setup.client, service);
    const folder = (id: string) => setup.list()?.find((f) => f.category_id === id);
    return { ...setup, local, pull, seen, operations, folder };
  }
  type Setup = ReturnType<typeof withService>;

  const changes: [string, (s: Setup) => Promise<unknown>, (s: Setup) => void][] = [
    ['a file deleted', (s) => runRegisteredMutation(s.client, mutationKeys.deleteVaultFile, { fileId: 's1', categoryId: 'f1' }),
      (s) => expect(s.folder('f1')?.files.map((f) => f.file_id)).toEqual(['s2'])],
    ['files deleted together', (s) => runRegisteredMutation(s.client, mutationKeys.deleteVaultFiles, { fileIds: ['s1', 's2'] }),
      (s) => expect(s.folder('f1')?.files).toEqual([])],
    ['a file renamed', (s) => runRegisteredMutation(s.client, mutationKeys.updateVaultFile, { ...vault()[0].files[0], name: 'renamed.pdf' }),
      (s) => expect(s.folder('f1')?.files.find((f) => f.file_id === 's1')?.name).toBe('renamed.pdf')],
    ['a folder renamed', (s) => s.operations.renameFolder({ categoryId: 'f1', name: 'Taxes 2026' }),
      (s) => expect(s.folder('f1')?.name).toBe('Taxes 2026')],
    ['a folder deleted', (s) => s.operations.deleteFolder({ categoryId: 'f2' }),
      (s) => expect(s.folder('f2')).toBeUndefined()],
  ];

  it.each(changes)('%s while the pull is on its way stands', async (_name, change, stands) => {
    const s = withService();
    const pulling = fetchAndApplyDeltas(s.deps);
    const changed = change(s);
    s.pull.resolve(oldAnswer);
    await pulling;
    stands(s);
    s.local.resolve({ status: 200, data: {} });
    await changed;
    stands(s);
    // The skipped records are asked for again by the next pull.
    expect(s.stored.value).toBe(SINCE);
  });

  it.each([
    ['sent before the pull and answered after it', 'before', 'after'],
    ['sent during the pull and answered before its answer', 'during', 'before-answer'],
  ])('a delete %s stands too', async (_name, sent, answered) => {
    const s = withService();
    let deleting: Promise<unknown> | undefined;
    const remove = () => {
      deleting = runRegisteredMutation(s.client, mutationKeys.deleteVaultFile, { fileId: 's1', categoryId: 'f1' });
    };
    if (sent === 'before') remove();
    const pulling = fetchAndApplyDeltas(s.deps);
    if (sent === 'during') remove();
    if (answered === 'before-answer') {
      s.local.resolve({ status: 200, data: {} });
      await deleting;
    }
    s.pull.resolve(oldAnswer);
    await pulling;
    s.local.resolve({ status: 200, data: {} });
    await deleting;
    expect(s.folder('f1')?.files.map((f) => f.file_id)).toEqual(['s2']);
  });

  it('a change settled before the pull started holds nothing back', async () => {
    const s = withService();
    s.local.resolve({ status: 200, data: {} });
    await s.operations.renameFolder({ categoryId: 'f1', name: 'Taxes 2026' });
    const pulling = fetchAndApplyDeltas(s.deps);
    s.pull.resolve(oldAnswer);
    await pulling;
    expect(s.folder('f1')?.name).toBe('Taxes');
    expect(s.folder('f1')?.files.find((f) => f.file_id === 's1')?.status?.description).toBe('Available');
    expect(s.stored.value).toBe('NOW');
  });
});

describe('a pull of many files', () => {
  it('edits the list once per folder and refetches each folder count once', async () => {
    const processed = (id: string) => ({ file_id: id, name: `${id}.pdf`, date_processed: LATER, status: { status_id: 4, description: 'Available' } });
    const { client, deps, list } = setUp({
      files: [
        { category_id: 'f1', files: [processed('s1'), { file_id: 's2', date_removed: LATER }, ...['n1', 'n2', 'n3', 'n4', 'n5'].map(processed)] },
        { category_id: 'f2', files: ['m1', 'm2', 'm3'].map(processed) },
      ],
      categories: [],
    });
    const counted: string[] = [];
    client.setQueryDefaults(['getVaultCategoryFileCount'], {
      queryFn: ({ queryKey }) => {
        counted.push((queryKey[1] as { categoryId: string }).categoryId);
        return { count: 0 };
      },
    });
    client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: 'f1' }), { count: 2 });
    client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: 'f2' }), { count: 0 });
    const edits = vi.spyOn(client, 'setQueryData');
    await fetchAndApplyDeltas(deps);
    await vi.waitFor(() => expect(counted.sort()).toEqual(['f1', 'f2']));
    expect(edits.mock.calls.filter(([key]) => key[0] === 'getVaultFiles')).toHaveLength(2);
    expect(list()?.[0]?.files.map((f) => f.file_id)).toEqual(['n5', 'n4', 'n3', 'n2', 'n1', 's1']);
    expect(list()?.[1]?.files).toHaveLength(3);
  });
});
