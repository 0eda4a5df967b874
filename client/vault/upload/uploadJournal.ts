// Running uploads, kept in the outbox's durable journal (per user, IndexedDB) so that a restart finds
// the ones it cut short. The outbox never sends these entries itself: no kind is registered for
// them, and the resumption runs through the upload engine (resumeUploads), which lets thousands of
// chunks go without holding up the passwords, notes and messages waiting behind them.
import type { OutboxEntry } from '../../core/state/outbox/journal';
import type { Outbox } from '../../core/state/outbox/outbox';
import { CHUNK_SIZE, chunkRanges } from './chunkPlan';
import type { TransferJournal, TransferRequest } from './uploadEngine';

export const UPLOAD_KIND = 'upload';

/** What a restart needs to go on with an upload; never the token. */
export interface KeptUpload {
  correlationId: string;
  uploadUrl: string;
  completeUrl: string;
  name: string;
  type: string;
  size: number;
  /** The desktop host's path of the file; absent for a browser file, which a restart cannot read again. */
  path?: string;
  chunkSize: number;
  totalChunks: number;
}

export function keptUpload({ uploadUrl, completeUrl, file }: TransferRequest): KeptUpload {
  const path = file.source.localPath;
  return {
    correlationId: file.correlationId,
    uploadUrl,
    completeUrl,
    name: file.name,
    type: file.type,
    size: file.size,
    ...(path === undefined ? {} : { path }),
    chunkSize: CHUNK_SIZE,
    totalChunks: chunkRanges(file.size).length,
  };
}

const isText = (value: unknown): value is string => typeof value === 'string';

/** An entry's upload, or null when it does not hold one (written by something else, or damaged). */
export function uploadOf(entry: OutboxEntry): KeptUpload | null {
  const f = entry.fields;
  if (![f.correlationId, f.uploadUrl, f.completeUrl, f.name, f.type].every(isText)) return null;
  if (!(f.path === undefined || isText(f.path))) return null;
  if (![f.size, f.chunkSize, f.totalChunks].every((n) => typeof n === 'number' && Number.isSafeInteger(n) && n >= 1)) return null;
  return f as unknown as KeptUpload;
}

/** Forgets an upload: a delete after the entry's create leaves nothing in the journal. */
export function forgetUpload(box: Outbox, correlationId: string, name: string): void {
  box.enqueue({ kind: UPLOAD_KIND, recordId: correlationId, action: 'delete', fields: {}, label: name });
}

/**
 * Keeps each transfer begun in this page, held (its page runs it) until it ends. Entries a restart
 * finds have lost the hold: those are the ones to resume.
 */
export function outboxTransferJournal(box: Outbox): TransferJournal {
  return {
    keep(request) {
      const upload = keptUpload(request);
      box.enqueue({ kind: UPLOAD_KIND, recordId: upload.correlationId, action: 'create', fields: { ...upload }, label: upload.name, held: true });
      return () => forgetUpload(box, upload.correlationId, upload.name);
    },
  };
}
