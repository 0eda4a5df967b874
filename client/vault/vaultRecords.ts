// The vault's records as the client keeps them. Every field may be missing on the wire.

export const FILE_STATUS = {
  waitingForContents: 'Waiting for Contents',
  processing: 'Processing',
  available: 'Available',
  quarantined: 'Quarantined',
  removed: 'Removed',
} as const;

/** The only `status_id` the client tests: files with another one offer no actions. */
export const ACTIONABLE_STATUS_ID = 4;

export interface FileStatusRecord {
  status_id?: number;
  description?: string;
}

export interface UserSummary {
  user_id?: string;
  first_name?: string;
  last_name?: string;
}

export interface VaultFile {
  file_id: string;
  name?: string;
  description?: string;
  content_type?: string;
  /** Created records may carry the media type here instead of `content_type`. */
  type?: string;
  size?: number;
  storage_key?: string;
  category_id?: string;
  has_thumbnail?: boolean;
  status?: FileStatusRecord;
  correlation_id?: string;
  date_requested?: string;
  date_uploaded?: string;
  date_last_updated?: string;
  date_updated?: string;
  date_processed?: string;
  date_removed?: string;
  date_category_updated?: string;
  uploaded_by?: UserSummary;
  workspace_id?: string;
  message_ids?: string[];
  // Client-only fields.
  /** The local file of an optimistic record. */
  file?: Blob;
  upload_source?: string;
  searchIndex?: string;
  /**
   * The newest service record that arrived while this entry was still optimistic; applied when the
   * created record takes the entry's place, so a status announced mid-batch is not lost.
   */
  pending_service_record?: VaultFile;
}

export interface VaultFolder {
  category_id: string;
  name?: string | null;
  date_created?: string;
  /** May arrive as a numeric string. */
  file_count?: number | string;
  files: VaultFile[];
  date_removed?: string;
}

/** The value cached under "getVaultFiles": folders in the order they were added, each with its files. */
export type VaultList = VaultFolder[];

export interface TemplateFolder {
  template_category_id: string;
  template_name: string;
  is_common: boolean;
}

/** What a removal event or answer names. */
export interface RemovedFileRef {
  category_id: string;
  file_id: string;
  storage_key?: string;
}

/** The answer of a delta pull. */
export interface VaultDelta {
  files: { category_id: string; files: VaultFile[] }[];
  categories: VaultFolder[];
}

/** Readers take `type` first, then `content_type`. */
export function mediaTypeOf(file: Pick<VaultFile, 'type' | 'content_type'>): string | undefined {
  return file.type || file.content_type || undefined;
}

/** A base-10 integer parse of a folder's count (a missing count is 0); `unreadable` when it does not parse. */
export function folderFileCount(folder: Pick<VaultFolder, 'file_count'>, unreadable = 0): number {
  const count = Number.parseInt(String(folder.file_count ?? 0), 10);
  return Number.isNaN(count) ? unreadable : count;
}

export type RecordId = string | number | null | undefined;

/** Identifiers from services and events are compared as strings. */
export function sameId(a: RecordId, b: RecordId): boolean {
  return a !== undefined && a !== null && b !== undefined && b !== null && String(a) === String(b);
}
