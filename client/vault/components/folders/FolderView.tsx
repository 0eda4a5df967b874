import { Box, Button, Group, Menu, Stack, Text, Title } from '@mantine/core';
import { useCallback, useMemo, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import type { SelectedFileRecord } from '../../../core/state/store/filesSlice';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { filterFolderFiles } from '../../search';
import { pickVaultFiles } from '../../upload/vaultUploadQueue';
import { sameId, type VaultFile, type VaultFolder } from '../../vaultRecords';
import { UploadFilesForm } from '../upload/UploadFilesForm';
import { FileViewer } from '../viewer/FileViewer';
import { ViewerActions, type ViewerDialog } from '../viewer/ViewerActions';
import { FileCollection } from './FileCollection';
import { folderTitle } from './folderRules';
import { FileListControls } from './FileListControls';
import { DEFAULT_FILE_SORT, sortFiles, type FileSortOrder } from './fileSort';

// The selection keeps whole file records.
const asPicked = (file: VaultFile) => file as unknown as SelectedFileRecord;

interface FolderViewProps {
  folder: VaultFolder;
  onShowDetails: () => void;
  onDelete: () => void;
}

/** The open folder: its files filtered, sorted, in a grid or a list, with uploads and selection mode. */
export function FolderView({ folder, onShowDetails, onDelete }: FolderViewProps) {
  const categoryId = String(folder.category_id);
  const [term, setTerm] = useState('');
  const [sort, setSort] = useState<FileSortOrder>(DEFAULT_FILE_SORT);
  const [viewerStart, setViewerStart] = useState<number | null>(null);
  const [barDialog, setBarDialog] = useState<ViewerDialog>(null);
  const view = useAppStore((s) => (s.vaultCategoryViewMap[categoryId] === 'list' ? 'list' : 'grid'));
  const alwaysShown = useAppStore((s) => s.vaultFileIdsToIgnoreFiltering);
  const selecting = useAppStore((s) => s.multiSelectEnabled);
  const picked = useAppStore((s) => s.multiSelectedFiles);
  const lastViewedFileId = useAppStore((s) => s.lastViewedFileId);

  const files = useMemo(() => sortFiles(filterFolderFiles(folder.files, term, alwaysShown), sort), [folder.files, term, alwaysShown, sort]);
  const pickedIds = useMemo(() => new Set(picked.map((f) => String(f.file_id))), [picked]);

  const isHighlighted = useCallback(
    (file: VaultFile) => (selecting ? pickedIds.has(String(file.file_id)) : sameId(file.file_id, lastViewedFileId)),
    [selecting, pickedIds, lastViewedFileId],
  );

  const onOpen = useCallback(
    (file: VaultFile) => {
      const store = useAppStore.getState();
      if (!store.multiSelectEnabled) {
        setViewerStart(files.findIndex((f) => sameId(f.file_id, file.file_id)));
        return;
      }
      const id = String(file.file_id);
      const chosen = store.multiSelectedFiles;
      store.setMultiSelectedFiles(chosen.some((f) => sameId(f.file_id, id)) ? chosen.filter((f) => !sameId(f.file_id, id)) : [...chosen, asPicked(file)]);
    },
    [files],
  );
  const closeViewer = useCallback(() => setViewerStart(null), []);

  const toggleSelection = () => {
    const store = useAppStore.getState();
    store.setMultiSelectedFiles([]);
    store.setMultiSelectEnabled(!store.multiSelectEnabled);
  };
  const allPicked = files.length > 0 && files.every((f) => pickedIds.has(String(f.file_id)));
  const selectAll = () => useAppStore.getState().setMultiSelectedFiles(allPicked ? [] : files.map(asPicked));

  const search = (value: string) => {
    setTerm(value);
    if (value) void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FOLDER_SEARCH_EXECUTED, value);
  };

  return (
    <Stack h="100%" gap={0}>
      <Group justify="space-between" px="lg" py="sm" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        <Title order={3} style={{ minWidth: 0 }} lineClamp={1} data-testid="folder-view-title">
          {folderTitle(folder)}
        </Title>
        <Menu position="bottom-end">
          <Menu.Target>
            <Button variant="default">Options</Button>
          </Menu.Target>
          <Menu.Dropdown>
            <Menu.Item onClick={onShowDetails}>View details</Menu.Item>
            <Menu.Item onClick={toggleSelection}>{selecting ? 'Cancel Select' : 'Select files'}</Menu.Item>
            <Menu.Item color="red" onClick={onDelete}>
              Delete folder
            </Menu.Item>
          </Menu.Dropdown>
        </Menu>
      </Group>
      <FileListControls
        term={term}
        onSearch={search}
        searchLabel="Search in folder"
        searchKey={categoryId}
        sort={sort}
        onSort={setSort}
        sortEntryLabel="menuLabel"
        view={view}
        onView={(value) => useAppStore.getState().setVaultCategoryView(categoryId, value)}
      >
        {selecting && (
          <Button variant="light" onClick={selectAll}>
            Select All
          </Button>
        )}
      </FileListControls>
      <Box style={{ flex: 1, minHeight: 0 }}>
        {files.length === 0 ? (
          <Text c="dimmed" ta="center" mt="xl">
            {term ? 'No files match this search.' : 'No files yet.'}
          </Text>
        ) : (
          <FileCollection files={files} view={view} isHighlighted={isHighlighted} onOpen={onOpen} />
        )}
      </Box>
      <Group justify="space-between" px="lg" py="sm" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
        <Button onClick={() => void pickVaultFiles()}>
          Upload Files
        </Button>
        {selecting && (
          <Group gap="sm">
            <Text size="sm" c="dimmed">
              {picked.length} selected
            </Text>
            <ViewerActions current={undefined} selectionMode dialog={barDialog} setDialog={setBarDialog} />
          </Group>
        )}
      </Group>
      <UploadFilesForm categoryId={categoryId} onUploadStarted={() => setSort(DEFAULT_FILE_SORT)} />
      {viewerStart !== null && viewerStart >= 0 && <FileViewer files={files} startIndex={viewerStart} onClose={closeViewer} />}
    </Stack>
  );
}
