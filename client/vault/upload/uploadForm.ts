// The rules of the "Upload Files" form.
import { splitFileName, uploadNames } from '../fileNames';
import type { QueuedFile } from './queueIntake';
import { QUEUE_LIMIT } from './queueIntake';

export interface FormEntry {
  /** The queued file's correlation id. */
  id: string;
  /** The base name, editable. */
  name: string;
  /** With its dot; fixed. */
  extension: string;
  description: string;
}

/** One entry per queued file, in queue order; entries of files still queued keep their edits. */
export function syncFormEntries(entries: readonly FormEntry[], queue: readonly QueuedFile[]): FormEntry[] {
  const byId = new Map(entries.map((e) => [e.id, e]));
  return queue.map((file) => {
    const known = byId.get(file.correlation_id);
    if (known) return known;
    const { base, extension } = splitFileName(file.name);
    return { id: file.correlation_id, name: base, extension, description: file.description ?? '' };
  });
}

export function uploadButtonLabel(count: number): string {
  return count === 1 ? 'Upload File' : `Upload ${count} Files`;
}

/** Shown while the queue holds more files than one upload may take. */
export function tooManyFilesLine(count: number): string | null {
  return count > QUEUE_LIMIT ? `Too many new files. Please remove (${count - QUEUE_LIMIT}).` : null;
}

export function canUpload(count: number): boolean {
  return count > 0 && count <= QUEUE_LIMIT;
}

/** The names files are uploaded under; repeated bases take their position in the queue. */
export function finalNames(entries: readonly FormEntry[]): string[] {
  return uploadNames(entries.map((e) => ({ base: e.name, extension: e.extension })));
}
