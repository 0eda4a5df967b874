// Structural sharing for the vault list: the parts of a new list that equal the old one keep the old
// objects, so unchanged folders and tiles do not render again. The generic deep walk of the query
// cache costs a function call per file on every edit; this keeps edits (which already reuse the
// untouched records) close to a reference check per file.
import { replaceEqualDeep } from '@tanstack/react-query';
import type { VaultFile, VaultFolder } from './vaultRecords';

function isRecord(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

function sameFolderFields(a: VaultFolder, b: VaultFolder): boolean {
  const keys = Object.keys(b).filter((k) => k !== 'files');
  if (keys.length !== Object.keys(a).filter((k) => k !== 'files').length) return false;
  return keys.every((k) => (a as unknown as Record<string, unknown>)[k] === (b as unknown as Record<string, unknown>)[k]);
}

function shareFiles(previous: VaultFile[], next: VaultFile[]): VaultFile[] {
  // Files added or removed at the front shift the others by this much.
  const shift = next.length - previous.length;
  let byId: Map<string, VaultFile> | undefined;
  let unchanged = previous.length === next.length;
  const shared = new Array<VaultFile>(next.length);
  for (let i = 0; i < next.length; i++) {
    const file = next[i];
    let old: VaultFile | undefined = previous[i];
    if (old !== file) {
      const shifted = previous[i - shift];
      if (shifted === file || (old?.file_id !== file.file_id && shifted?.file_id === file.file_id)) old = shifted;
      else if (old?.file_id !== file.file_id) {
        byId ??= new Map(previous.map((f) => [String(f.file_id), f]));
        old = byId.get(String(file.file_id));
      }
    }
    const kept = old === undefined || old === file ? file : replaceEqualDeep<VaultFile>(old, file);
    shared[i] = kept;
    if (kept !== previous[i]) unchanged = false;
  }
  return unchanged ? previous : shared;
}

function shareFolder(previous: VaultFolder, next: VaultFolder): VaultFolder {
  if (previous === next) return previous;
  if (!Array.isArray(previous.files) || !Array.isArray(next.files)) return replaceEqualDeep(previous, next);
  const files = shareFiles(previous.files, next.files);
  if (files === previous.files && sameFolderFields(previous, next)) return previous;
  return files === next.files ? next : { ...next, files };
}

/** The cache's `structuralSharing` for "getVaultFiles" and for what its readers select from it. */
export function shareVaultList(previous: unknown, next: unknown): unknown {
  if (previous === next || !Array.isArray(previous) || !Array.isArray(next)) return replaceEqualDeep(previous, next);
  const byId = new Map<string, VaultFolder>();
  for (const folder of previous) if (isRecord(folder)) byId.set(String(folder.category_id), folder as unknown as VaultFolder);
  let unchanged = previous.length === next.length;
  const shared = next.map((folder: unknown, i) => {
    const old = isRecord(folder) ? byId.get(String(folder.category_id)) : undefined;
    const kept = old ? shareFolder(old, folder as VaultFolder) : folder;
    if (kept !== previous[i]) unchanged = false;
    return kept;
  });
  return unchanged ? previous : shared;
}
