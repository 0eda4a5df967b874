import { QueryClient } from '@tanstack/react-query';
import { notifications } from '@mantine/notifications';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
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
  const getDelta = vi.fn(() => Promise.resolve(delta));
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
