import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { isAuthenticated } from '../../session/tokens';
import { createAppSlice, type AppSlice } from './appSlice';
import { createDeviceSlice, type DeviceSlice } from './deviceSlice';
import { createFilesSlice, type FilesSlice } from './filesSlice';
import { createNotesSlice, createPasswordsSlice, createPeopleSlice, type NotesSlice, type PasswordsSlice, type PeopleSlice } from './peopleSlices';
import { APP_STATE_KEY, APP_STATE_VERSION, mergeRestoredState, persistedPart } from './restore';
import { createVaultSlice, type VaultSlice } from './vaultSlice';
import { createWorkspaceSlice, type WorkspaceSlice } from './workspaceSlice';

export type AppState = AppSlice & FilesSlice & NotesSlice & PasswordsSlice & PeopleSlice & VaultSlice & WorkspaceSlice & DeviceSlice;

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
      storage: createJSONStorage(() => localStorage),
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
