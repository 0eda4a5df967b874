import { create } from 'zustand';
import { createJSONStorage, persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { isAuthenticated } from '../../session/tokens';
import { createAppSlice, type AppSlice } from './appSlice';
import { createDeviceSlice, type DeviceSlice } from './deviceSlice';
import { createFilesSlice, type FilesSlice } from './filesSlice';
import { createNotesSlice, createPasswordsSlice, createPeopleSlice, type NotesSlice, type PasswordsSlice, type PeopleSlice } from './peopleSlices';
import { APP_STATE_KEY, APP_STATE_VERSION, mergeRestoredState, persistedPart } from './restore';
import { createVaultSlice, type VaultSlice } from './vaultSlice';
import { createWorkspaceSlice, type WorkspaceSlice } from './workspaceSlice';

export type AppState = AppSlice & FilesSlice & NotesSlice & PasswordsSlice & PeopleSlice & VaultSlice & WorkspaceSlice & DeviceSlice;

/**
 * Writes `app-state` only when a persisted field changed since the last write: the store changes far
 * more often than its persisted part (upload progress, typing, flags), and each write serialises it.
 * Fields are compared by reference, as every setter replaces what it changes. Reading the stored value
 * (a restore) forgets the last write, so the restored state is always written back.
 */
export function writeOnChange<S>(storage: PersistStorage<S> | undefined): PersistStorage<S> | undefined {
  if (!storage) return undefined;
  let last: StorageValue<S> | undefined;
  const unchanged = (value: StorageValue<S>) => {
    if (!last || last.version !== value.version) return false;
    const before = (last.state ?? {}) as Record<string, unknown>;
    const after = (value.state ?? {}) as Record<string, unknown>;
    const keys = Object.keys(after);
    return keys.length === Object.keys(before).length && keys.every((key) => key in before && Object.is(before[key], after[key]));
  };
  return {
    getItem: (name) => {
      last = undefined;
      return storage.getItem(name);
    },
    setItem: (name, value) => {
      if (unchanged(value)) return;
      storage.setItem(name, value);
      last = value;
    },
    removeItem: (name) => {
      last = undefined;
      storage.removeItem(name);
    },
  };
}

export const useAppStore = create<AppState>()(
  persist(
    (set, get) => ({
      ...createAppSlice(set),
      ...createFilesSlice(set, get),
      ...createNotesSlice(set),
      ...createPasswordsSlice(set),
      ...createPeopleSlice(set),
      ...createVaultSlice(set, get),
      ...createWorkspaceSlice(set, get),
      ...createDeviceSlice(set),
    }),
    {
      name: APP_STATE_KEY,
      version: APP_STATE_VERSION,
      storage: writeOnChange(createJSONStorage(() => localStorage)),
      partialize: (state) => persistedPart(state) as Partial<AppState>,
      // A stored state of another version is not used; there is no migration.
      migrate: () => undefined,
      merge: (stored, current) => mergeRestoredState(stored, current, isAuthenticated()),
    },
  ),
);

/** Re-reads `app-state` under the merge rule and writes the persisted fields back. */
export async function restoreAppState(): Promise<void> {
  await useAppStore.persist.rehydrate();
  useAppStore.setState({});
}

/** After sign-out: 100 ms later, the store falls back to its defaults. */
export function restoreAppStateSoon(delayMs = 100): void {
  setTimeout(() => void restoreAppState(), delayMs);
}

useAppStore.setState({});
