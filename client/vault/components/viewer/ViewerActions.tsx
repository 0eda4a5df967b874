import { Button, Menu, RingProgress, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useAppStore } from '../../../core/state/store/appStore';
import { useOnline } from '../../../identity/hooks/useOnline';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { useVaultActions } from '../../hooks/useVaultActions';
import { cachedVaultList } from '../../vaultCache';
import { sameId, type VaultFile, type VaultList } from '../../vaultRecords';
import { showVaultToast } from '../../vaultToasts';
import { ChooseFolderDialog } from '../folders/ChooseFolderDialog';
import { failureText } from '../../../core/http/httpClient';
import { ConfirmDelete } from './DeleteFilesConfirm';
import type { DetailsChange } from './fileDetails';
import { FileDetailsForm } from './FileDetailsForm';
import { useDownloads } from './useDownloads';
import { actionsDisabled } from './viewerRules';
import type { ViewerVariant } from './viewerVariant';

export type ViewerDialog = 'details' | 'delete' | 'move' | null;

function findVaultFile(list: VaultList | undefined, fileId: string): VaultFile | undefined {
  for (const folder of list ?? []) {
    const file = folder.files.find((f) => sameId(f.file_id, fileId));
    if (file) return file;
  }
  return undefined;
}

/** Keeps the stored global search result in step with a change made from it. */
function editSearchResult(edit: (files: VaultFile[]) => VaultFile[]): void {
  const store = useAppStore.getState();
  if (!store.vaultSearchTerm) return;
  const data = store.vaultGlobalSearchData as VaultList;
  store.setVaultGlobalSearchData(data.map((folder) => ({ ...folder, files: edit(folder.files) })));
}

interface ViewerActionsProps {
  /** The file shown (single-file mode). */
  current: VaultFile | undefined;
  /** Acting on the picked files of the folder view instead of the file shown. */
  selectionMode: boolean;
  dialog: ViewerDialog;
  setDialog: (dialog: ViewerDialog) => void;
  /** After "deleteVaultFile" has started for the file shown. */
  onDeleted?: (file: VaultFile) => void;
  onMenuChange?: (opened: boolean) => void;
  /** The files are a conversation's, not the vault's. */
  variant?: ViewerVariant;
}

/** The viewer's "Actions" menu and its dialogs. */
export function ViewerActions({ current, selectionMode, dialog, setDialog, onDeleted, onMenuChange, variant }: ViewerActionsProps) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const online = useOnline();
  const actions = useVaultActions();
  const picked = useAppStore((s) => s.multiSelectedFiles) as VaultFile[];
  const { percent, save } = useDownloads(variant?.freshAddress);
  const targets = selectionMode ? picked : current ? [current] : [];
  const disabled = actionsDisabled(current, { enabled: selectionMode, count: picked.length });
  const [menuOpen, setMenuOpen] = useState(false);
  // A menu whose file lost its actions (still uploading, not available) closes.
  if (disabled && menuOpen) setMenuOpen(false);
  useEffect(() => onMenuChange?.(menuOpen), [menuOpen, onMenuChange]);
  const folderOfTargets = targets[0]?.category_id ?? null;
  const owned = !variant || (current !== undefined && variant.ownsFile(current));

  const endSelection = () => {
    const store = useAppStore.getState();
    store.setMultiSelectedFiles([]);
    store.setMultiSelectEnabled(false);
  };

  const saveDetails = (file: VaultFile, change: DetailsChange) => {
    if (variant) {
      variant.saveDetails(file, change);
      setDialog(null);
      return;
    }
    const id = String(file.file_id);
    if (change.descriptionTouched) void recordUsageEvent(USAGE_EVENTS.vaultFiles.ADD_FILE_DESCRIPTION, id);
    if (change.nameChanged) void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FILE_NAME_UPDATED, id);
    useAppStore.getState().addVaultFileIdToIgnoreFiltering(id);
    // The list's own record: a search result carries a status made for the result.
    const record = findVaultFile(cachedVaultList(client), id) ?? file;
    const updated: VaultFile = { ...record, name: change.name, description: change.description };
    actions.updateFile(updated).catch((error: unknown) => {
      showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
    });
    if (online) editSearchResult((files) => files.map((f) => (sameId(f.file_id, id) ? { ...f, name: change.name, description: change.description } : f)));
    setDialog(null);
  };

  const deleteTargets = () => {
    setDialog(null);
    if (variant) {
      if (!current) return;
      variant.deleteFile(current);
      onDeleted?.(current);
      return;
    }
    const ids = targets.map((f) => String(f.file_id));
    const failed = (error: unknown) => showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
    editSearchResult((files) => files.filter((f) => !ids.includes(String(f.file_id))));
    if (selectionMode) {
      actions.deleteFiles({ fileIds: ids, storageKeys: targets.map((f) => f.storage_key ?? '') }).catch(failed);
      endSelection();
      return;
    }
    if (!current) return;
    actions
      .deleteFile({ fileId: String(current.file_id), categoryId: String(current.category_id), storageKey: current.storage_key })
      .catch(failed);
    onDeleted?.(current);
  };

  const move = async (destination: string) => {
    try {
      await actions.moveFiles(targets.map((f) => String(f.file_id)), destination);
    } catch {
      showVaultToast({ title: 'File(s) Not Moved', message: 'An error occurred. Please try again.', status: 'error', duration: 6000, position: 'top-center' });
      return;
    }
    useAppStore.getState().clearVaultFileIdsToIgnoreFiltering();
    endSelection();
    setDialog(null);
    showVaultToast({
      title: 'File(s) Moved',
      message: 'File(s) have been moved successfully.',
      status: 'success',
      duration: 6000,
      position: 'top-center',
      onClick: () => {
        const store = useAppStore.getState();
        endSelection();
        store.setVaultSearchTerm('');
        store.setVaultGlobalSearchData([]);
        store.setVaultTabIndex(0);
        store.setSelectedCategoryId(destination);
        void navigate('/vault');
      },
    });
  };

  const share = (files: VaultFile[]) => {
    if (variant) variant.share(files);
    else useAppStore.getState().setShareRequest({ kind: 'vaultFiles', items: files.map((file) => ({ ...file })) });
  };

  const ring = percent !== undefined && (
    <RingProgress size={28} thickness={3} sections={[{ value: percent, color: 'blue' }]} aria-label={`Downloading ${percent}%`}
      label={<Text size="8px" ta="center">{percent}</Text>} />
  );

  return (
    <>
      <Menu position="bottom-end" withinPortal disabled={disabled} opened={menuOpen} onChange={setMenuOpen}>
        <Menu.Target>
          <Button disabled={disabled} rightSection={ring || undefined}>
            Actions
          </Button>
        </Menu.Target>
        <Menu.Dropdown>
          {!selectionMode && <Menu.Item onClick={() => setDialog('details')}>View Details</Menu.Item>}
          <Menu.Item closeMenuOnClick={false} onClick={() => save(targets, selectionMode)} rightSection={ring || undefined}>
            Download
          </Menu.Item>
          {online && (variant ? variant.offersShare : true) && <Menu.Item onClick={() => share(targets)}>Share in TALVO</Menu.Item>}
          <Menu.Item onClick={() => useAppStore.getState().setSecureLinkFiles(targets.map(({ file_id, workspace_id }) => ({ file_id, workspace_id })))}>
            Create a Secure Link
          </Menu.Item>
          {online && <Menu.Item onClick={() => setDialog('move')}>{variant ? variant.folderAction.label : 'Change Vault Folder'}</Menu.Item>}
          {owned && (
            <Menu.Item color="red" onClick={() => setDialog('delete')}>
              Delete File(s)
            </Menu.Item>
          )}
        </Menu.Dropdown>
      </Menu>
      {dialog === 'details' && current && (
        <FileDetailsForm
          key={String(current.file_id)}
          file={current}
          readOnly={selectionMode || !owned}
          onClose={() => setDialog(null)}
          onSave={(change) => saveDetails(current, change)}
          onDelete={owned ? () => setDialog('delete') : undefined}
        />
      )}
      {dialog === 'delete' && <ConfirmDelete title="Are you sure?" onCancel={() => setDialog(null)} onConfirm={deleteTargets} />}
      {dialog === 'move' && variant && variant.folderAction.dialog(targets, () => setDialog(null))}
      {dialog === 'move' && !variant && (
        <ChooseFolderDialog action="Change Vault Folder" excludedCategoryId={folderOfTargets} onClose={() => setDialog(null)} onChoose={move} />
      )}
    </>
  );
}
