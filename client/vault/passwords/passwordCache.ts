// The cached password list and the link previews of its websites. Every change to the cached list
// goes through here; the readers sort it (see passwordList).
import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../core/state/queryKeys';
import { addPasswords, removePassword, replacePassword } from './passwordList';
import type { PasswordEntry } from './passwordRecords';

export function cachedPasswords(client: QueryClient): PasswordEntry[] | undefined {
  return client.getQueryData<PasswordEntry[]>(queryKeys.getPasswords());
}

/** Edits the cached list; nothing happens while there is none. */
export function updatePasswords(client: QueryClient, edit: (list: PasswordEntry[]) => PasswordEntry[]): void {
  client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), (list) => (list ? edit(list) : list));
}

/** Entries made here join the list even before it was ever loaded, so none is lost. */
export function addLocalPasswords(client: QueryClient, entries: readonly PasswordEntry[]): void {
  client.setQueryData<PasswordEntry[]>(queryKeys.getPasswords(), (list) => addPasswords(list ?? [], entries));
}

export function applyCreatedPasswords(client: QueryClient, entries: readonly PasswordEntry[]): void {
  updatePasswords(client, (list) => addPasswords(list, entries));
}

export function applyUpdatedPassword(client: QueryClient, entry: PasswordEntry): void {
  updatePasswords(client, (list) => replacePassword(list, entry.password_id, entry));
}

export function applyRemovedPassword(client: QueryClient, id: PasswordEntry['password_id']): void {
  updatePasswords(client, (list) => removePassword(list, id));
}

// A long list must not send a request per website all at once: a few at a time, in list order.
const PREVIEW_FETCHES_AT_ONCE = 4;

/** Each website's preview is asked for once; a failed one is not asked for again. */
export async function prefetchLinkPreviews(client: QueryClient, list: readonly PasswordEntry[]): Promise<void> {
  const urls = [...new Set(list.map((entry) => entry.website_url).filter((url): url is string => !!url))];
  let next = 0;
  const fetchInTurn = async () => {
    for (let url = urls[next++]; url !== undefined; url = urls[next++]) {
      const queryKey = queryKeys.getLinkPreviewInfo({ url });
      if (!client.getQueryState(queryKey)) await client.prefetchQuery({ queryKey, staleTime: Infinity, retry: false });
    }
  };
  await Promise.all(Array.from({ length: Math.min(PREVIEW_FETCHES_AT_ONCE, urls.length) }, fetchInTurn));
}
