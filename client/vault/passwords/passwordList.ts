// Rules of the password list: order, title, initials, search, and the edits of the cached list. Each
// edit returns a new list and leaves its input untouched, so a failed request can put the old one back.
import { sameId } from '../vaultRecords';
import type { PasswordEntry } from './passwordRecords';

export const UNTITLED_PASSWORD = 'Untitled Password';

/** The folder rule: entries without a name lead, the others follow by lower-cased name. */
export function comparePasswords(a: PasswordEntry, b: PasswordEntry): number {
  const x = a.name ? a.name.toLowerCase() : null;
  const y = b.name ? b.name.toLowerCase() : null;
  if (x === null || y === null) return x === y ? 0 : x === null ? -1 : 1;
  return x < y ? -1 : x > y ? 1 : 0;
}

export function sortPasswords(list: readonly PasswordEntry[]): PasswordEntry[] {
  return [...list].sort(comparePasswords);
}

export function passwordTitle(entry: PasswordEntry): string {
  return entry.name || entry.website_url || UNTITLED_PASSWORD;
}

/** The name's first letter upper-cased and its second lower-cased (the title's without a name). */
export function passwordInitials(entry: PasswordEntry): string {
  const [first = '', second = ''] = Array.from(entry.name || passwordTitle(entry));
  return first.toUpperCase() + second.toLowerCase();
}

/** Entries whose name, website or user name holds the term, ignoring case and the term's outer spaces. */
export function searchPasswords(list: readonly PasswordEntry[], term: string): PasswordEntry[] {
  const needle = term.trim().toLowerCase();
  if (!needle) return [...list];
  return list.filter((entry) => [entry.name, entry.website_url, entry.user_name].some((field) => !!field && field.toLowerCase().includes(needle)));
}

export function findPassword(list: readonly PasswordEntry[] | undefined, id: PasswordEntry['password_id']): PasswordEntry | undefined {
  return list?.find((entry) => sameId(entry.password_id, id));
}

/** New entries go to the front, each replacing an entry with its id. */
export function addPasswords(list: readonly PasswordEntry[], entries: readonly PasswordEntry[]): PasswordEntry[] {
  const rest = list.filter((entry) => !entries.some((added) => sameId(added.password_id, entry.password_id)));
  return [...entries, ...rest];
}

export function replacePassword(list: readonly PasswordEntry[], id: PasswordEntry['password_id'], entry: PasswordEntry): PasswordEntry[] {
  return list.map((current) => (sameId(current.password_id, id) ? entry : current));
}

export function removePassword(list: readonly PasswordEntry[], id: PasswordEntry['password_id']): PasswordEntry[] {
  return list.filter((entry) => !sameId(entry.password_id, id));
}

/** "New Passwords Created" names the entries, "Unnamed" for one without a name. */
export function createdNames(entries: readonly PasswordEntry[]): string {
  return entries.map((entry) => entry.name || 'Unnamed').join(', ');
}
