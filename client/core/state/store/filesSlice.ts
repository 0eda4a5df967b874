import { settersFor, withoutKey, type Setters, type SliceFields } from './fields';

export interface UploadProgress {
  percent: number;
  uploadFile: unknown;
}

/** A file record as the selection lists keep it; its owners give it a fuller type. */
export interface SelectedFileRecord {
  file_id: string;
  [field: string]: unknown;
}

export type FileSyncGroup = 'Workspace' | 'Vault' | 'Large';

/** What "Share in TALVO", "Share Note" or "Share Password" is open for. */
export interface ShareRequest {
  kind: 'vaultFiles' | 'workspaceFiles' | 'note' | 'password';
  items: Record<string, unknown>[];
  /** Opened from the Workspaces page: the open workspace, which is no target. */
  fromWorkspaceId?: string | null;
}

export interface FilesFields {
  lastViewedFileId: string | null;
  uploadsProgress: Record<string, UploadProgress>;
  filesToUpload: unknown[];
  sharedFilesToUpload: unknown[];
  vaultFilesToUpload: unknown[];
  multiSelectEnabled: boolean;
  multiSelectedFiles: SelectedFileRecord[];
  selectWorkspaceFilesEnabled: boolean;
  selectedWorkspaceFiles: SelectedFileRecord[];
  appDataWasSynced: boolean;
  syncingFiles: boolean;
  totalFiles: number;
  filesSynced: Record<FileSyncGroup, number>;
  /** The share dialog's items; null while it is closed. */
  shareRequest: ShareRequest | null;
}

export const filesFields: SliceFields<FilesFields> = {
  defaults: () => ({
    lastViewedFileId: null,
    uploadsProgress: {},
    filesToUpload: [],
    sharedFilesToUpload: [],
    vaultFilesToUpload: [],
    multiSelectEnabled: false,
    multiSelectedFiles: [],
    selectWorkspaceFilesEnabled: false,
    selectedWorkspaceFiles: [],
    appDataWasSynced: false,
    syncingFiles: false,
    totalFiles: 0,
    filesSynced: { Workspace: 0, Vault: 0, Large: 0 },
    shareRequest: null,
  }),
  persisted: ['selectWorkspaceFilesEnabled', 'selectedWorkspaceFiles', 'appDataWasSynced', 'totalFiles'],
};

export interface FilesSlice extends FilesFields, Setters<FilesFields> {
  setUploadProgress(uploadId: string, progress: UploadProgress): void;
  removeUploadProgress(uploadId: string): void;
  clearUploadsProgress(): void;
  incrementFilesSynced(group: FileSyncGroup): void;
}

export function createFilesSlice(
  set: (partial: Partial<FilesFields>) => void,
  get: () => FilesFields,
): FilesSlice {
  const fields = filesFields.defaults();
  return {
    ...fields,
    ...settersFor(fields, set),
    setUploadProgress: (uploadId, progress) => set({ uploadsProgress: { ...get().uploadsProgress, [uploadId]: progress } }),
    removeUploadProgress: (uploadId) => set({ uploadsProgress: withoutKey(get().uploadsProgress, uploadId) }),
    clearUploadsProgress: () => set({ uploadsProgress: {} }),
    incrementFilesSynced: (group) => {
      const counts = get().filesSynced;
      set({ filesSynced: { ...counts, [group]: counts[group] + 1 } });
    },
  };
}
