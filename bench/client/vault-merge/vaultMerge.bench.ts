// Merging one hub event into a vault list of 10,000 files, through the same path a hub event takes
// (cache operation 5 on the query cache, with a screen observing the list). Goal: < 2 ms.
// And a delta pull of many processed files, next to the same records merged one by one.
import { QueryObserver } from '@tanstack/react-query';
import { it } from 'vitest';
import { createQueryClient } from '../../../client/core/state/queryClient';
import { queryKeys } from '../../../client/core/state/queryKeys';
import { registerVaultOperations } from '../../../client/vault/api/registerVaultOperations';
import { vaultFilesQuery } from '../../../client/vault/api/vaultQueries';
import type { VaultFile, VaultList } from '../../../client/vault/vaultRecords';
import { fetchAndApplyDeltas } from '../../../client/vault/deltaPull';
import { vaultHubHandlers } from '../../../client/vault/vaultHubEvents';
import { median, percentile } from '../figures.mjs';

const FILES = 10_000;
const ROUNDS = 2_000;

function file(i: number): VaultFile {
  return {
    file_id: `f${i.toString(16).padStart(12, '0')}`,
    name: `document ${i}.pdf`,
    description: '',
    content_type: 'application/pdf',
    size: 1000 + i,
    storage_key: `k${i}`,
    category_id: 'big',
    has_thumbnail: false,
    status: { status_id: 4, description: 'Available' },
    date_uploaded: '2026-12-14T10:00:00+00:00',
  };
}

it('vault merge', async () => {
  // The application's cache with the vault's registered options (its structural sharing among them).
  const client = createQueryClient();
  registerVaultOperations(client);
  client.setQueryDefaults(['getVaultCategoryFileCount'], { queryFn: () => Promise.resolve({ count: FILES }) });
  const list: VaultList = [
    { category_id: 'big', name: 'Everything', file_count: FILES, files: Array.from({ length: FILES }, (_, i) => file(i)) },
    ...Array.from({ length: 9 }, (_, i) => ({ category_id: `empty${i}`, name: `Folder ${i}`, file_count: 0, files: [] })),
  ];
  client.setQueryData(queryKeys.getVaultFiles(), list);
  client.setQueryData(queryKeys.getVaultCategoryFileCount({ categoryId: 'big' }), { count: FILES });
  // A screen reading the list: every change runs its select (the folder sort) and notifies it.
  const observer = new QueryObserver(client, { ...vaultFilesQuery(), enabled: false });
  const unsubscribe = observer.subscribe(() => undefined);
  const onEvent = vaultHubHandlers(client)['new-vault-file-available']!;

  const merge: number[] = [];
  const reference: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    // The last file of the folder: the whole list is searched before it is found.
    const record = { ...file(FILES - 1 - (round % 2)), description: `round ${round}` };
    let start = performance.now();
    onEvent(record);
    merge.push(performance.now() - start);

    // The least any immutable merge does: find the entry and copy the folder's array.
    const cached = client.getQueryData<VaultList>(queryKeys.getVaultFiles())!;
    start = performance.now();
    const files = cached[0]!.files;
    const at = files.findIndex((f) => f.file_id === record.file_id);
    const copy = files.slice();
    copy[at] = record;
    reference.push(performance.now() - start);
    // Hub events arrive one task at a time; what they started (the count refetch) settles in between.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  unsubscribe();

  const warm = (values: number[]) => values.slice(ROUNDS / 10);
  const m = median(warm(merge));
  const r = median(warm(reference));
  const after = client.getQueryData<VaultList>(queryKeys.getVaultFiles())!;
  if (after[0]?.files.length !== FILES) throw new Error('the merge changed the number of files');
  console.log(
    [
      `merge one hub event into ${FILES.toLocaleString('en-US')} files: median ${m.toFixed(3)} ms, ` +
        `p99 ${percentile(warm(merge), 99).toFixed(3)} ms, max ${Math.max(...warm(merge)).toFixed(3)} ms (goal < 2 ms)`,
      `reference (find the entry and copy the folder's array): median ${r.toFixed(3)} ms; ratio ${(m / r).toFixed(1)}x`,
    ].join('\n'),
  );
}, 120_000);

it('delta pull of many processed files', async () => {
  // A pull that brings 500 processed files of one folder of 10,000: one list edit and one count
  // refetch for the folder, against the per-file path (one edit and one refetch per record).
  const PULLED = 500;
  const client = createQueryClient();
  registerVaultOperations(client);
  client.setQueryDefaults(['getVaultCategoryFileCount'], { queryFn: () => Promise.resolve({ count: FILES }) });
  const observer = new QueryObserver(client, { ...vaultFilesQuery(), enabled: false });
  const unsubscribe = observer.subscribe(() => undefined);
  const fresh = (): VaultList => [{ category_id: 'big', name: 'Everything', file_count: FILES, files: Array.from({ length: FILES }, (_, i) => file(i)) }];
  const records = (round: number) =>
    Array.from({ length: PULLED }, (_, i) => ({ ...file(FILES - 1 - i), description: `round ${round}`, date_processed: '2026-12-14T10:05:00+00:00' }));
  let pulledAt = '2026-12-14T10:00:00+00:00';
  const pull = (round: number) =>
    fetchAndApplyDeltas({
      client,
      getDelta: () => Promise.resolve({ files: [{ category_id: 'big', files: records(round) }], categories: [] }),
      lastPulledAt: () => pulledAt,
      setLastPulledAt: (value) => {
        pulledAt = value;
      },
      now: () => '2026-12-14T10:00:00+00:00',
    });
  const onEvent = vaultHubHandlers(client)['new-vault-file-available']!;

  const PULL_ROUNDS = 20;
  const batched: number[] = [];
  const perFile: number[] = [];
  for (let round = 0; round < PULL_ROUNDS; round++) {
    client.setQueryData(queryKeys.getVaultFiles(), fresh());
    let start = performance.now();
    await pull(round);
    batched.push(performance.now() - start);
    await new Promise((resolve) => setTimeout(resolve, 0));

    // Reference: the same records merged one at a time, as separate hub events are.
    client.setQueryData(queryKeys.getVaultFiles(), fresh());
    start = performance.now();
    for (const record of records(round)) onEvent(record);
    perFile.push(performance.now() - start);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  unsubscribe();
  const b = median(batched.slice(2));
  const p = median(perFile.slice(2));
  console.log(
    `delta pull of ${PULLED} processed files into ${FILES.toLocaleString('en-US')}: median ${b.toFixed(2)} ms; ` +
      `reference (the same records as ${PULLED} single merges): median ${p.toFixed(2)} ms; ratio ${(b / p).toFixed(3)}x`,
  );
}, 120_000);
