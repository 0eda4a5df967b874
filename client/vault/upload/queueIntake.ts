// What happens to files put into an upload queue (the vault's, and a conversation composer's).
import { newClientId } from '../fileIds';

/** A file waiting in an upload queue, under its client-made id. */
export type QueuedFile = File & {
  id: string;
  correlation_id: string;
  description?: string;
  upload_source?: string;
};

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

/** The file under a fresh client-made id, as both `id` and `correlation_id`. */
export function toQueuedFile(file: File, id: string, extra: { description?: string; upload_source?: string } = {}): QueuedFile {
  const copy = new File([file], file.name, { type: file.type, lastModified: file.lastModified });
  return Object.assign(copy, { id, correlation_id: id, ...extra });
}

export interface IntakeResult {
  queue: QueuedFile[];
  /** A blocked extension refused the whole batch; the queue is unchanged. */
  refused: boolean;
  /** HEIC or HEIF files were dropped. */
  droppedUnsupported: boolean;
  /** Names of files of 0 bytes, which were dropped. */
  droppedEmpty: string[];
  /** The queue now holds more than the limit (recorded, nothing refused). */
  overLimit: boolean;
}

export function intakeFiles(
  queue: QueuedFile[],
  incoming: readonly (File | null | undefined)[],
  newId: () => string = newClientId,
): IntakeResult {
  const result: IntakeResult = { queue, refused: false, droppedUnsupported: false, droppedEmpty: [], overLimit: false };
  if (incoming.some((file) => file && hasBlockedExtension(file.name))) return { ...result, refused: true };
  const kept: QueuedFile[] = [];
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
    kept.push(toQueuedFile(file, newId()));
  }
  result.queue = kept.length ? [...queue, ...kept] : queue;
  result.overLimit = kept.length > 0 && result.queue.length > QUEUE_LIMIT;
  return result;
}
