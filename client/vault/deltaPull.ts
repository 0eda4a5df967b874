// The incremental refresh of the vault list: the changes since the last pull.
import type { QueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { vaultService } from './api/vaultService';
import { fileKey, folderKey, localVaultChanges, type LocalChangeKey } from './localChanges';
import { applyAddFolders, applyRemoveFolder, applyRenameFolder, applyServiceChanges, isFileRecord, isFolderRecord } from './vaultCache';
import type { VaultFile, VaultFolder } from './vaultRecords';

export interface DeltaPullDeps {
  client: QueryClient;
  getDelta(lastPulledAt: string): Promise<unknown>;
  lastPulledAt(): string | null;
  setLastPulledAt(value: string): void;
  /** Local time with its offset, e.g. 2026-12-14T10:01:55+00:00. */
  now(): string;
}

/** Timestamps compare in time order; texts that do not parse compare as texts. */
export function isAfter(a: string, b: string): boolean {
  const x = Date.parse(a);
  const y = Date.parse(b);
  return Number.isFinite(x) && Number.isFinite(y) ? x > y : a > b;
}

interface DeltaGroup {
  category_id: string;
  files: VaultFile[];
}

function readGroups(value: unknown): DeltaGroup[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isFolderRecord).map((group: { category_id: string; files?: unknown }) => ({
    category_id: String(group.category_id),
    files: (Array.isArray(group.files) ? group.files : [])
      .filter(isFileRecord)
      .map((file: VaultFile) => ({ ...file, category_id: String(group.category_id) })),
  }));
}

function applyFolderChanges(client: QueryClient, folders: VaultFolder[], since: string): void {
  const added = folders.filter((f) => typeof f.date_created === 'string' && isAfter(f.date_created, since));
  applyAddFolders(client, added);
  for (const folder of folders) {
    if (added.includes(folder) || folder.date_removed || typeof folder.name !== 'string') continue;
    applyRenameFolder(client, String(folder.category_id), folder.name);
  }
  for (const folder of folders) {
    if (folder.date_removed) applyRemoveFolder(client, String(folder.category_id));
  }
}

/**
 * One delta pull. Without a stored timestamp it only stores the current time.
 *
 * Records the user changed locally while the pull was on its way (a delete, a rename, a details
 * edit) are skipped: the answer may predate the change and would undo it. When anything was
 * skipped the timestamp stays as it was, so the next pull asks for those records again and brings
 * the service's state once the local request has settled.
 */
export async function fetchAndApplyDeltas(deps: DeltaPullDeps): Promise<void> {
  const since = deps.lastPulledAt();
  if (!since) {
    deps.setLastPulledAt(deps.now());
    return;
  }
  const started = localVaultChanges.mark();
  const body = (await deps.getDelta(since)) as { files?: unknown; categories?: unknown } | null;
  let skipped = false;
  const current = <T>(records: T[], key: (record: T) => LocalChangeKey): T[] => {
    const kept = records.filter((record) => !localVaultChanges.changedSince(key(record), started));
    if (kept.length !== records.length) skipped = true;
    return kept;
  };
  const groups = readGroups(body?.files).map((g) => ({ ...g, files: current(g.files, (f) => fileKey(f.file_id)) }));
  const folders = current(Array.isArray(body?.categories) ? body.categories.filter(isFolderRecord) : [], (f) => folderKey(f.category_id));

  // A move is not told as a change of two folders; the whole list is fetched again instead.
  if (groups.some((g) => g.files.some((f) => f.date_category_updated))) {
    void deps.client.refetchQueries({ queryKey: queryKeys.getVaultFiles(), exact: true });
  } else {
    for (const group of groups) {
      applyServiceChanges(deps.client, {
        removed: group.files.filter((file) => file.date_removed),
        records: group.files.filter((file) => !file.date_removed && file.date_processed),
      });
    }
  }
  if (folders.length) applyFolderChanges(deps.client, folders, since);
  if (!skipped) deps.setLastPulledAt(deps.now());
}

export function localTimestamp(): string {
  return dayjs().format('YYYY-MM-DDTHH:mm:ssZ');
}

let running: Promise<void> | null = null;

/** The app's delta pull; a pull asked for while one runs joins it. Failures leave the timestamp as it was. */
export function pullVaultChanges(client: QueryClient): Promise<void> {
  running ??= fetchAndApplyDeltas({
    client,
    getDelta: (since) => vaultService.getVaultFiles(since),
    lastPulledAt: () => useAppStore.getState().lastPulledAt,
    setLastPulledAt: (value) => useAppStore.getState().setLastPulledAt(value),
    now: localTimestamp,
  })
    .catch(() => undefined)
    .finally(() => {
      running = null;
    });
  return running;
}
