import { Button } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { useOnline } from '../../../identity/hooks/useOnline';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { markUserEventRecorded, useUserEvent } from '../../../notifications/usageEvents/userEventQuery';
import { useVaultActions } from '../../hooks/useVaultActions';
import { useVaultFiles } from '../../hooks/useVaultFiles';
import { globalVaultSearch } from '../../search';
import { cachedVaultList } from '../../vaultCache';
import { findFolder } from '../../vaultList';
import type { VaultList } from '../../vaultRecords';
import { showVaultToast } from '../../vaultToasts';
import { ConfirmDelete } from '../viewer/DeleteFilesConfirm';
import { NothingOpen, VaultPanes } from '../VaultPanes';
import { CreateFolderForm, SuggestedFoldersForm } from './CreateFolderForms';
import { FolderDetails } from './FolderDetails';
import { FolderList } from './FolderList';
import { failureText } from '../../../core/http/httpClient';
import { FolderView } from './FolderView';
import { SearchField } from './SearchField';
import { SearchResults } from './SearchResults';

const GET_STARTED = USAGE_EVENTS.vaultFiles.CLICKED_GET_STARTED_IN_VAULT_FILES;

type FolderForm = 'create' | 'suggested' | null;

/** "Get Started" until the user has a folder or once pressed it; "Create Folder" after. */
function CreateFolderButton({ hasFolders, onOpen }: { hasFolders: boolean; onOpen: (form: FolderForm) => void }) {
  const client = useQueryClient();
  const online = useOnline();
  const selecting = useAppStore((s) => s.multiSelectEnabled);
  const { data: events } = useUserEvent({ action: GET_STARTED });
  const onboarded = hasFolders || (Array.isArray(events) && events.length > 0);
  const disabled = !online || selecting;
  if (onboarded) {
    return (
      <Button fullWidth disabled={disabled} onClick={() => onOpen('create')}>
        Create Folder
      </Button>
    );
  }
  return (
    <Button
      fullWidth
      disabled={disabled}
      aria-label="Get Started with Vault Folders"
      onClick={() => {
        void recordUsageEvent(GET_STARTED, null);
        markUserEventRecorded(client, GET_STARTED, { action: GET_STARTED, value: null });
        onOpen('suggested');
      }}
    >
      Get Started
    </Button>
  );
}

function commitGlobalSearch(client: ReturnType<typeof useQueryClient>, term: string): void {
  const store = useAppStore.getState();
  if (!term) {
    store.setVaultSearchTerm('');
    store.setVaultGlobalSearchData([]);
    return;
  }
  store.setVaultGlobalSearchData(globalVaultSearch(cachedVaultList(client) ?? [], term));
  store.setVaultSearchTerm(term);
  void recordUsageEvent(USAGE_EVENTS.vaultFiles.GLOBAL_VAULT_SEARCH_EXECUTED, term);
}

/** The Files tab's two panes: the folder list on the left, the open folder (or the search result) on the right. */
export function FilesTab({ narrow, tabs }: { narrow: boolean; tabs: React.ReactNode }) {
  const client = useQueryClient();
  const actions = useVaultActions();
  const { data: folders = [] } = useVaultFiles();
  const term = useAppStore((s) => s.vaultSearchTerm);
  const searchResult = useAppStore((s) => s.vaultGlobalSearchData) as VaultList;
  const selectedId = useAppStore((s) => s.selectedCategoryId);
  const folder = findFolder(folders, selectedId);
  const [detailsOf, setDetailsOf] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [form, setForm] = useState<FolderForm>(null);
  const showingDetails = folder !== undefined && detailsOf === String(folder.category_id);

  const deleteFolder = () => {
    const categoryId = deleting;
    setDeleting(null);
    if (!categoryId) return;
    actions.deleteFolder({ categoryId }).catch((error: unknown) => {
      showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
    });
  };

  let right: React.ReactNode = null;
  if (term) right = <SearchResults result={searchResult} term={term} />;
  else if (folder && showingDetails) right = <FolderDetails key={String(folder.category_id)} folder={folder} onBack={() => setDetailsOf(null)} />;
  else if (folder) {
    right = (
      <FolderView
        key={String(folder.category_id)}
        folder={folder}
        onShowDetails={() => setDetailsOf(String(folder.category_id))}
        onDelete={() => setDeleting(String(folder.category_id))}
      />
    );
  } else if (folders.length > 0) {
    right = <NothingOpen what="folder" />;
  }

  return (
    <VaultPanes
      narrow={narrow}
      tabs={tabs}
      search={<SearchField term={term} onCommit={(value) => commitGlobalSearch(client, value)} disabled={folders.length === 0 && !term} label="Search the vault" />}
      list={<FolderList folders={folders} searchResult={term ? searchResult : null} />}
      listTestId="vault-folder-list"
      bottom={<CreateFolderButton hasFolders={folders.length > 0} onOpen={setForm} />}
      right={right}
      rightOpen={term !== '' || folder !== undefined}
      onBack={() => useAppStore.getState().setSelectedCategoryId(null)}
    >
      {form === 'create' && <CreateFolderForm onClose={() => setForm(null)} onViewSuggestions={() => setForm('suggested')} />}
      {form === 'suggested' && <SuggestedFoldersForm onClose={() => setForm(null)} />}
      {deleting && (
        <ConfirmDelete title="Are you sure you want to delete this folder?" onCancel={() => setDeleting(null)} onConfirm={deleteFolder} />
      )}
    </VaultPanes>
  );
}
