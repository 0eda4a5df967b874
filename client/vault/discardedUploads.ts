// Uploads removed by the user while still pending (client-made id, not yet accepted by the service).
// Their batch runs on, since one transfer of a batch cannot be stopped, so the records the service
// creates for them are kept out of the vault list and deleted once the batch has finished.
import type { VaultFile } from './vaultRecords';

const discarded = new Set<string>();

export function discardUploads(correlationIds: Iterable<string>): void {
  for (const id of correlationIds) discarded.add(id);
}

export function isDiscardedUpload(record: Pick<VaultFile, 'correlation_id'>): boolean {
  return record.correlation_id !== undefined && discarded.has(String(record.correlation_id));
}

/** Splits a finished batch's records into those to keep and those of discarded uploads, which are then forgotten. */
export function takeDiscardedUploads(records: readonly VaultFile[]): { kept: VaultFile[]; discarded: VaultFile[] } {
  const kept: VaultFile[] = [];
  const dropped: VaultFile[] = [];
  for (const record of records) {
    if (isDiscardedUpload(record)) {
      dropped.push(record);
      discarded.delete(String(record.correlation_id));
    } else {
      kept.push(record);
    }
  }
  return { kept, discarded: dropped };
}
