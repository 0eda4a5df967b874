// "Save in Vault": a conversation's files copied into a chosen vault folder.
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { useAppStore } from '../../core/state/store/appStore';
import { createVaultFolderOperations } from '../../vault/api/folderOperations';
import { ChooseFolderDialog } from '../../vault/components/folders/ChooseFolderDialog';
import { showVaultToast } from '../../vault/vaultToasts';
import type { WorkspaceFile } from './filesView';

export const SAVE_IN_VAULT = 'Save in Vault';

/** The toast's texts for what was saved. */
export function savedToast(saved: readonly { name?: string }[], asked: readonly { name?: string }[]): { title: string; message: string } {
  if (saved.length > 1 || (saved.length === 0 && asked.length > 1)) return { title: 'Files Saved', message: 'Files have been saved successfully.' };
  const name = saved[0]?.name ?? asked[0]?.name ?? '';
  return { title: 'File Saved', message: `${name} has been saved successfully.` };
}

export function SaveInVaultDialog({ workspaceId, files, onClose }: { workspaceId: string; files: WorkspaceFile[]; onClose: () => void }) {
  const client = useQueryClient();
  const navigate = useNavigate();

  const openFolder = (categoryId: string) => {
    const store = useAppStore.getState();
    store.setMultiSelectedFiles([]);
    store.setMultiSelectEnabled(false);
    store.setVaultSearchTerm('');
    store.setVaultGlobalSearchData([]);
    store.setVaultTabIndex(0);
    store.setSelectedCategoryId(categoryId);
    void navigate('/vault');
  };

  const save = async (categoryId: string) => {
    const fileIds = files.map((f) => String(f.file_id));
    try {
      const saved = await createVaultFolderOperations(client).importWorkspaceFiles({ fileIds, workspaceId, categoryId });
      onClose();
      showVaultToast({ ...savedToast(saved, files), status: 'success', duration: 6000, position: 'top-center', onClick: () => openFolder(categoryId) });
    } catch {
      showVaultToast({ title: 'File(s) Not Saved', message: 'An error occurred. Please try again.', status: 'error', duration: 6000, position: 'top-center' });
    }
  };

  return <ChooseFolderDialog action={SAVE_IN_VAULT} onClose={onClose} onChoose={save} />;
}
