// The part of the app behind sign-in, loaded apart from the sign-in screen: its operations, its shell
// pieces and the numbering metadata its pages format numbers with.
import { loadPhoneNumbers } from '../identity/phoneNumber/phoneNumbers';
import type * as SignedInShell from './SignedInShell';

type SignedInShellModule = typeof SignedInShell;

let part: Promise<SignedInShellModule> | undefined;

/** Loads the signed-in part once; a failed load is tried again by the next call. */
export function loadSignedInPart(): Promise<SignedInShellModule> {
  part ??= Promise.all([import('./SignedInShell'), loadPhoneNumbers()]).then(
    ([shell]) => shell,
    (error: unknown) => {
      part = undefined;
      throw error;
    },
  );
  return part;
}

/** A loader that runs only once the signed-in part is in, for the chunks that rely on its operations. */
export function afterSignedInPart<T>(load: () => Promise<T>): () => Promise<T> {
  return () => loadSignedInPart().then(load);
}
