// The items waiting in a composer's queue (`filesToUpload`, shared with the edit dialog) and the
// rules over them: what each item is, removal, and what keeps the composer from sending.
import { sizeInMiBRounded, withinAttachmentLimit } from '../../core/settings/settings';
import type { Note } from '../../vault/notes/noteRecords';
import type { PasswordEntry } from '../../vault/passwords/passwordRecords';
import type { QueuedFile } from '../../vault/upload/queueIntake';
import { QUEUE_LIMIT } from '../../vault/upload/queueIntake';
import { newClientId } from '../../vault/fileIds';
import { mediaTypeOf, type VaultFile } from '../../vault/vaultRecords';

/** A vault or workspace file that travels by id, under a new client-made id of its own. */
export interface StoredFileItem extends VaultFile {
  id: string;
  correlation_id: string;
  type: string;
  isVaultFile?: boolean;
  isWorkspaceFile?: boolean;
  /** A picture's "lg" thumbnail, shown until the message has the service's. */
  blob?: Blob;
}

/** A vault or workspace file as a queue item under a new client-made id, a picture with its thumbnail when known. */
export function storedFileItem(file: VaultFile, source: 'vault' | 'workspace', thumbnail?: unknown): StoredFileItem {
  const id = newClientId();
  const { file: _local, ...record } = file;
  const flag = source === 'workspace' ? { isWorkspaceFile: true } : { isVaultFile: true };
  return { ...record, id, correlation_id: id, type: mediaTypeOf(file) ?? '', ...flag, ...(thumbnail instanceof Blob ? { blob: thumbnail } : {}) };
}

export type NoteItem = Note & { note_id: string | number };
export type PasswordItem = PasswordEntry & { password_id: string | number };
export type QueueItem = QueuedFile | StoredFileItem | NoteItem | PasswordItem;

export type QueueItemSort = 'computer' | 'vault' | 'workspace' | 'note' | 'password';

export function itemSort(item: QueueItem): QueueItemSort {
  if ('note_id' in item && item.note_id !== undefined && item.note_id !== null) return 'note';
  if ('password_id' in item && item.password_id !== undefined && item.password_id !== null) return 'password';
  if ('isVaultFile' in item && item.isVaultFile) return 'vault';
  if ('isWorkspaceFile' in item && item.isWorkspaceFile) return 'workspace';
  return 'computer';
}

export function isComputerFile(item: QueueItem): item is QueuedFile {
  return itemSort(item) === 'computer';
}

export function isStoredFile(item: QueueItem): item is StoredFileItem {
  const sort = itemSort(item);
  return sort === 'vault' || sort === 'workspace';
}

export function isFileItem(item: QueueItem): item is QueuedFile | StoredFileItem {
  return isComputerFile(item) || isStoredFile(item);
}

function idsOf(item: QueueItem, fields: readonly string[]): string[] {
  const record = item as unknown as Record<string, unknown>;
  return fields.flatMap((field) => {
    const value = record[field];
    return typeof value === 'string' || typeof value === 'number' ? [String(value)] : [];
  });
}

/**
 * Pure. Drops every item whose `id` or `note_id` is the removed item's note id, id or file id; and,
 * so that a password can be taken out at all, every item with the removed item's `password_id`.
 */
export function removeQueueItem(queue: readonly QueueItem[], removed: QueueItem): QueueItem[] {
  const ids = new Set(idsOf(removed, ['note_id', 'id', 'file_id']));
  const passwordIds = new Set(idsOf(removed, ['password_id']));
  return queue.filter(
    (item) => !idsOf(item, ['id', 'note_id']).some((id) => ids.has(id)) && !idsOf(item, ['password_id']).some((id) => passwordIds.has(id)),
  );
}

/** Pure. The red lines under the composer; sending is blocked while there is any. */
export function queueProblems(queue: readonly QueueItem[], limit: string | undefined): string[] {
  const problems: string[] = [];
  for (const item of queue) {
    if (!isFileItem(item)) continue;
    const size = Number(item.size) || 0;
    if (!withinAttachmentLimit(size, limit)) problems.push(`'${item.name ?? ''}' exceeds the file size limit of ${limit ?? ''} MB.`);
  }
  const newItems = queue.filter((item) => itemSort(item) !== 'vault').length;
  if (newItems > QUEUE_LIMIT) problems.push(`Too many new files. Please remove (${newItems - QUEUE_LIMIT}).`);
  return problems;
}

/** Pure. Browsing, dropping and adding are off while a note, a password or an audio message waits. */
export function attachmentsLocked(queue: readonly QueueItem[], audioMessage: string): boolean {
  return audioMessage !== '' || queue.some((item) => itemSort(item) === 'note' || itemSort(item) === 'password');
}

/** The size shown on a chip, in MiB with two decimals. */
export function chipSize(item: QueueItem): string | undefined {
  return isFileItem(item) ? `${sizeInMiBRounded(Number(item.size) || 0)} MB` : undefined;
}
