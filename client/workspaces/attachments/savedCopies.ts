// Which vault item holds the user's saved copy of a shared note or password. The services give a
// saved copy an id of its own (an id is never the caller's to choose), so the link is kept here,
// in local storage, which signing out clears.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import type { ItemKind } from './itemCards';

interface SavedCopies {
  /** `{kind}:{shared id}` → the vault item's id. */
  links: Record<string, string>;
  link(kind: ItemKind, sharedId: string, vaultId: string): void;
}

const keyOf = (kind: ItemKind, sharedId: string) => `${kind}:${sharedId}`;

export const useSavedCopies = create<SavedCopies>()(
  persist(
    (set, get) => ({
      links: {},
      link: (kind, sharedId, vaultId) => set({ links: { ...get().links, [keyOf(kind, sharedId)]: vaultId } }),
    }),
    { name: 'shared-copies', storage: createJSONStorage(() => localStorage), partialize: ({ links }) => ({ links }) },
  ),
);

/** Pure. The vault item that holds the shared item: one with its own id, else the one saved from it. */
export function savedCopyIn<T>(items: readonly T[] | undefined, idOf: (item: T) => string, sharedId: string, linked: string | undefined): T | undefined {
  return items?.find((item) => idOf(item) === sharedId) ?? (linked === undefined ? undefined : items?.find((item) => idOf(item) === linked));
}

export function linkedCopyId(kind: ItemKind, sharedId: string): string | undefined {
  return useSavedCopies.getState().links[keyOf(kind, sharedId)];
}

export function useLinkedCopyId(kind: ItemKind | undefined, sharedId: string | undefined): string | undefined {
  return useSavedCopies((s) => (kind === undefined || sharedId === undefined ? undefined : s.links[keyOf(kind, sharedId)]));
}
