// What saving the edit form sends: nothing when nothing changed; an emptied password field keeps the
// stored password (its cipher text unchanged, so an entry whose password cannot be read keeps it too).
import { encryptPassword } from './passwordCipher';
import type { PasswordEntry, PasswordFields } from './passwordRecords';

export interface PasswordForm {
  name: string;
  website_url: string;
  user_name: string;
  /** Plain text. */
  password: string;
  password_notes: string;
}

/** The stored entry's plain password, or null when it cannot be read. */
export type StoredPlain = string | null;

export function passwordChange(
  stored: PasswordEntry,
  storedPlain: StoredPlain,
  form: PasswordForm,
  encrypt: (plain: string) => string = encryptPassword,
): PasswordFields | null {
  const keepsPassword = form.password === '' || form.password === storedPlain;
  const unchanged =
    keepsPassword &&
    form.name === (stored.name ?? '') &&
    form.website_url === (stored.website_url ?? '') &&
    form.user_name === (stored.user_name ?? '') &&
    form.password_notes === (stored.password_notes ?? '');
  if (unchanged) return null;
  return {
    name: form.name,
    user_name: form.user_name,
    website_url: form.website_url,
    password: keepsPassword ? (stored.password ?? null) : encrypt(form.password),
    password_notes: form.password_notes === '' ? null : form.password_notes,
  };
}
