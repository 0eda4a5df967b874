// The password entry as the service sends it (every field optional on the wire) and the client's marks on it.
import type { RecordNames } from '../../core/state/outbox/storedRecords';

export interface PasswordEntry {
  password_id?: string | number | null;
  name?: string;
  website_url?: string;
  user_name?: string;
  /** The stored cipher text (see passwordCipher); null without a password. */
  password?: string | null;
  password_notes?: string | null;
  date_created?: string;
  date_last_updated?: string;
  /** The client-made id the entry was created under, when it was made here (offline, or while its create was on its way). */
  client_id?: string;
  /** Client only: created or changed while offline and not yet sent. */
  status?: typeof PENDING;
}

/** The fields a create or an update sends. */
export type PasswordFields = Required<Pick<PasswordEntry, 'name' | 'website_url' | 'user_name' | 'password' | 'password_notes'>>;

export const PENDING = 'Pending';

export const passwordNames: RecordNames<PasswordEntry> = {
  id: (entry) => (entry.password_id === undefined || entry.password_id === null ? undefined : String(entry.password_id)),
  clientId: (entry) => (typeof entry.client_id === 'string' ? entry.client_id : undefined),
};

export function isPasswordEntry(value: unknown): value is PasswordEntry {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

/** The service's answer as a list of entries (anything else counts as none). */
export function entriesOf(value: unknown): PasswordEntry[] {
  return Array.isArray(value) ? value.filter(isPasswordEntry) : [];
}
