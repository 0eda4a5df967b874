// What happens to files put into an upload queue (the vault's, and a conversation composer's).
import { newClientId } from '../fileIds';
import type { UploadSource } from './uploadSource';

/** A file waiting in an upload queue, under its client-made id. */
export interface QueuedFile {
  id: string;
  correlation_id: string;
  name: string;
  type: string;
  size: number;
  /** The bytes, read by slices when they are sent. */
  source: UploadSource;
  /** A picture's bytes, shown until the service has its thumbnail; released once the upload is merged. */
  preview?: Blob;
  description?: string;
  upload_source?: string;
}

export const QUEUE_LIMIT = 40;

const BLOCKED_EXTENSIONS = [
  'ADE', 'ADP', 'APK', 'BAT', 'CAB', 'CHM', 'CMD', 'COM', 'CPL', 'DIAGCAB', 'DLL', 'DMG', 'EXE', 'HTA', 'INF',
  'INS', 'ISP', 'JAR', 'JS', 'JSE', 'LIB', 'LNK', 'MDE', 'MHT', 'MSC', 'MSI', 'MSP', 'MST', 'NSH', 'PIF', 'PS1',
  'PSC1', 'PSM1', 'PSRC', 'REG', 'SCR', 'SCT', 'SETTINGCONTENT-MS', 'SHB', 'SYS', 'VB', 'VBE', 'VBS', 'VXD',
  'WSC', 'WSF', 'WSH',
];
const BLOCKED_PATTERN = new RegExp(`\\.(?:${BLOCKED_EXTENSIONS.join('|')})\\.?$`, 'i');
const UNSUPPORTED_TYPES = new Set(['image/heic', 'image/heif']);

export function hasBlockedExtension(name: string): boolean {
  return BLOCKED_PATTERN.test(name);
}

/** The file under a client-made id, as both `id` and `correlation_id`. */
export function toQueuedFile(source: UploadSource, id: string, extra: Partial<Pick<QueuedFile, 'description' | 'upload_source' | 'preview'>> = {}): QueuedFile {
  return { id, correlation_id: id, name: source.name, type: source.type, size: source.size, source, ...extra };
}

/** Whether a batch with these names is refused whole; checked before anything of the files is read. */
export function refusesBatch(names: readonly string[]): boolean {
  return names.some(hasBlockedExtension);
}

export interface ScreenResult {
  /** The files to queue, under fresh ids. */
  kept: QueuedFile[];
  /** A blocked extension refused the whole batch; nothing is kept. */
  refused: boolean;
  /** HEIC or HEIF files were dropped. */
  droppedUnsupported: boolean;
  /** Names of files of 0 bytes, which were dropped. */
  droppedEmpty: string[];
}

/** The checks of a batch, by name, type and size alone (no byte is read). */
export function screenFiles(incoming: readonly (UploadSource | null | undefined)[], newId: () => string = newClientId): ScreenResult {
  const result: ScreenResult = { kept: [], refused: false, droppedUnsupported: false, droppedEmpty: [] };
  if (refusesBatch(incoming.flatMap((file) => (file ? [file.name] : [])))) return { ...result, refused: true };
  for (const file of incoming) {
    if (!file) continue;
    if (UNSUPPORTED_TYPES.has(file.type)) {
      result.droppedUnsupported = true;
      continue;
    }
    // The storage protocol has no chunk for an empty file; it could never finish uploading.
    if (file.size === 0) {
      result.droppedEmpty.push(file.name);
      continue;
    }
    result.kept.push(toQueuedFile(file, newId()));
  }
  return result;
}

export interface AppendResult {
  queue: QueuedFile[];
  /** The queue now holds more than the limit (recorded, nothing refused). */
  overLimit: boolean;
}

export function appendToQueue(queue: QueuedFile[], kept: readonly QueuedFile[]): AppendResult {
  if (!kept.length) return { queue, overLimit: false };
  const next = [...queue, ...kept];
  return { queue: next, overLimit: next.length > QUEUE_LIMIT };
}
