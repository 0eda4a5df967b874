import type { SelectedFileRecord } from './filesSlice';
import { settersFor, withoutKey, type Setters, type SliceFields } from './fields';

export const MAX_SELECTED_VAULT_FILES = 40;

export interface VaultFields {
  selectedCategoryId: string | null;
  vaultUploadActionsOpen: boolean;
  vaultUploadsOpen: boolean;
  vaultGlobalSearchData: unknown[];
  vaultTabIndex: number;
  vaultIndex: number;
  vaultSearchIndex: number;
  vaultSearchTerm: string;
  vaultFileIdsToIgnoreFiltering: string[];
  selectedVaultFiles: SelectedFileRecord[];
  vaultCategoryFilters: Record<string, string>;
  vaultCategoryViewMap: Record<string, string>;
}

export const vaultFields: SliceFields<VaultFields> = {
  defaults: () => ({
    selectedCategoryId: null,
    vaultUploadActionsOpen: false,
    vaultUploadsOpen: false,
    vaultGlobalSearchData: [],
    vaultTabIndex: 0,
    vaultIndex: 0,
    vaultSearchIndex: 0,
    vaultSearchTerm: '',
    vaultFileIdsToIgnoreFiltering: [],
    selectedVaultFiles: [],
    vaultCategoryFilters: {},
    vaultCategoryViewMap: {},
  }),
  persisted: [
    'vaultUploadActionsOpen',
    'vaultGlobalSearchData',
    'vaultFileIdsToIgnoreFiltering',
    'selectedVaultFiles',
    'vaultCategoryViewMap',
  ],
};

/** Selecting a selected file replaces its record; a new one joins only while fewer than 40 are selected. */
export function withSelectedVaultFile(selected: SelectedFileRecord[], file: SelectedFileRecord): SelectedFileRecord[] {
  const id = String(file.file_id);
  const index = selected.findIndex((f) => String(f.file_id) === id);
  if (index >= 0) return selected.map((f, i) => (i === index ? file : f));
  if (selected.length >= MAX_SELECTED_VAULT_FILES) return selected;
  return [...selected, file];
}

export interface VaultSlice extends VaultFields, Setters<VaultFields> {
  addVaultFileIdToIgnoreFiltering(fileId: string): void;
  removeVaultFileIdToIgnoreFiltering(fileId: string): void;
  clearVaultFileIdsToIgnoreFiltering(): void;
  selectVaultFile(file: SelectedFileRecord): void;
  deselectVaultFile(fileId: string): void;
  deselectAllVaultFiles(): void;
  setVaultCategoryFilter(categoryId: string, filter: string): void;
  removeVaultCategoryFilter(categoryId: string): void;
  setVaultCategoryView(categoryId: string, view: string): void;
  removeVaultCategoryView(categoryId: string): void;
}

export function createVaultSlice(set: (partial: Partial<VaultFields>) => void, get: () => VaultFields): VaultSlice {
  const fields = vaultFields.defaults();
  return {
    ...fields,
    ...settersFor(fields, set),
    addVaultFileIdToIgnoreFiltering: (fileId) => {
      const ids = get().vaultFileIdsToIgnoreFiltering;
      if (!ids.includes(fileId)) set({ vaultFileIdsToIgnoreFiltering: [...ids, fileId] });
    },
    removeVaultFileIdToIgnoreFiltering: (fileId) =>
      set({ vaultFileIdsToIgnoreFiltering: get().vaultFileIdsToIgnoreFiltering.filter((id) => id !== fileId) }),
    clearVaultFileIdsToIgnoreFiltering: () => set({ vaultFileIdsToIgnoreFiltering: [] }),
    selectVaultFile: (file) => set({ selectedVaultFiles: withSelectedVaultFile(get().selectedVaultFiles, file) }),
    deselectVaultFile: (fileId) =>
      set({ selectedVaultFiles: get().selectedVaultFiles.filter((f) => String(f.file_id) !== String(fileId)) }),
    deselectAllVaultFiles: () => set({ selectedVaultFiles: [] }),
    setVaultCategoryFilter: (categoryId, filter) =>
      set({ vaultCategoryFilters: { ...get().vaultCategoryFilters, [categoryId]: filter } }),
    removeVaultCategoryFilter: (categoryId) => set({ vaultCategoryFilters: withoutKey(get().vaultCategoryFilters, categoryId) }),
    setVaultCategoryView: (categoryId, view) =>
      set({ vaultCategoryViewMap: { ...get().vaultCategoryViewMap, [categoryId]: view } }),
    removeVaultCategoryView: (categoryId) => set({ vaultCategoryViewMap: withoutKey(get().vaultCategoryViewMap, categoryId) }),
  };
}
