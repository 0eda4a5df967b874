import { Badge, Group, Text, UnstyledButton } from '@mantine/core';
import { useEffect, useMemo, useRef } from 'react';
import { GroupedVirtuoso, Virtuoso, type VirtuosoHandle } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { useVaultCategoryFileCount } from '../../hooks/useVaultFiles';
import { folderNameMatches } from '../../search';
import { sameId, type VaultFolder, type VaultList } from '../../vaultRecords';
import { ListMessage } from '../ListMessage';
import { folderTitle } from './folderRules';

function ServiceCount({ categoryId }: { categoryId: string }) {
  return <>{useVaultCategoryFileCount(categoryId) ?? 0}</>;
}

function FolderRow({ folder, open, searching, onClick }: { folder: VaultFolder; open: boolean; searching: boolean; onClick: () => void }) {
  const id = String(folder.category_id);
  return (
    <UnstyledButton
      onClick={onClick}
      aria-current={open}
      data-testid="vault-folder-row"
      w="100%"
      px="md"
      py="sm"
      style={{ display: 'block', background: open ? 'var(--mantine-color-blue-0)' : undefined, borderBottom: '1px solid var(--mantine-color-gray-2)' }}
    >
      <Group justify="space-between" wrap="nowrap">
        <Text fw={open ? 700 : 500} truncate>
          {folderTitle(folder)}
        </Text>
        <Badge variant="light" color="gray" aria-label="Number of files">
          {searching ? folder.files.length : <ServiceCount categoryId={id} />}
        </Badge>
      </Group>
    </UnstyledButton>
  );
}

export function NoFolders() {
  return (
    <ListMessage
      heading="No Folders"
      text="It looks like you haven’t created any folders to hold your uploaded files yet. Created folders will show up here."
    />
  );
}

/** Opens a folder (recording it and scrolling to it), or closes it when it is the open one. */
function useOpenFolder() {
  return (folder: VaultFolder, index: number) => {
    const store = useAppStore.getState();
    const id = String(folder.category_id);
    if (sameId(store.selectedCategoryId, id)) {
      store.setSelectedCategoryId(null);
      return;
    }
    store.setSelectedCategoryId(id);
    store.setVaultIndex(index + 1);
    void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FOLDER_SELECTED, id);
  };
}

/** The folders of the vault list, or during a global search the result's folders in two sections. */
export function FolderList({ folders, searchResult }: { folders: VaultList; searchResult: VaultList | null }) {
  const selected = useAppStore((s) => s.selectedCategoryId);
  const vaultIndex = useAppStore((s) => s.vaultIndex);
  const term = useAppStore((s) => s.vaultSearchTerm);
  const open = useOpenFolder();
  const list = useRef<VirtuosoHandle>(null);

  // The open folder is scrolled into view, also when it was opened by creating it.
  const selectedIndex = folders.findIndex((f) => sameId(f.category_id, selected));
  useEffect(() => {
    if (selectedIndex >= 0) list.current?.scrollIntoView({ index: selectedIndex });
    else if (vaultIndex === 0) list.current?.scrollToIndex({ index: 0 });
  }, [selectedIndex, vaultIndex]);

  const sections = useMemo(() => {
    if (!searchResult) return null;
    const byName = searchResult.filter((f) => folderNameMatches(f.name, term));
    const byFiles = searchResult.filter((f) => !folderNameMatches(f.name, term));
    return [
      { title: 'Folders', folders: byName },
      { title: 'Files', folders: byFiles },
    ].filter((s) => s.folders.length > 0);
  }, [searchResult, term]);

  if (sections) {
    const all = sections.flatMap((s) => s.folders);
    return (
      // A new result is a new list: the virtual list may still ask for the old one's indexes once.
      <GroupedVirtuoso
        key={term}
        style={{ height: '100%' }}
        groupCounts={sections.map((s) => s.folders.length)}
        groupContent={(i) => (
          <Text size="xs" fw={700} c="dimmed" tt="uppercase" px="md" py={6} bg="var(--mantine-color-body)">
            {sections[i]?.title}
          </Text>
        )}
        itemContent={(i) => {
          const folder = all[i];
          return folder ? <FolderRow folder={folder} open={sameId(folder.category_id, selected)} searching onClick={() => open(folder, i)} /> : null;
        }}
      />
    );
  }
  if (folders.length === 0) return <NoFolders />;
  return (
    <Virtuoso
      ref={list}
      style={{ height: '100%' }}
      data={folders}
      computeItemKey={(_, folder) => String(folder.category_id)}
      itemContent={(i, folder) => <FolderRow folder={folder} open={sameId(folder.category_id, selected)} searching={false} onClick={() => open(folder, i)} />}
    />
  );
}
