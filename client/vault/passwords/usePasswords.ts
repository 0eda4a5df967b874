import { skipToken, useQuery } from '@tanstack/react-query';
import { useSession } from '../../core/session/session';
import { queryKeys } from '../../core/state/queryKeys';
import type { LinkPreview } from '../../workspaces/workspaceRecords';
import { sortPasswords } from './passwordList';
import type { PasswordEntry } from './passwordRecords';

const select = (list: PasswordEntry[]) => sortPasswords(list);

/** The password list, sorted; fetched by the registered default while signed in. */
export function usePasswords() {
  const signedIn = useSession((s) => s.signedIn);
  return useQuery<PasswordEntry[], Error, PasswordEntry[]>({ queryKey: queryKeys.getPasswords(), select, enabled: signedIn });
}

/** A website's cached preview; the list's fetch asks for it, this only reads. */
export function useLinkPreview(url: string | undefined) {
  return useQuery<LinkPreview>({ queryKey: queryKeys.getLinkPreviewInfo({ url: url ?? '' }), queryFn: skipToken }).data;
}
