import { Stack, Text, Title } from '@mantine/core';
import { useCallback, useMemo, useState } from 'react';
import { GroupedVirtuoso } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { sameId, type VaultFile, type VaultList } from '../../vaultRecords';
import { NoResults } from '../ListMessage';
import { FileRow } from '../tiles/FileTile';
import { FileViewer } from '../viewer/FileViewer';
import { folderTitle } from './folderRules';

/** The global search result as list rows under a header per folder (only the open folder's, when one is open). */
export function SearchResults({ result, term }: { result: VaultList; term: string }) {
  const selected = useAppStore((s) => s.selectedCategoryId);
  const lastViewedFileId = useAppStore((s) => s.lastViewedFileId);
  const [viewerStart, setViewerStart] = useState<number | null>(null);
  const folders = useMemo(() => {
    const open = selected ? result.filter((f) => sameId(f.category_id, selected)) : [];
    return (open.length ? open : result).filter((f) => f.files.length > 0);
  }, [result, selected]);
  const files = useMemo(() => folders.flatMap((f) => f.files), [folders]);
  const closeViewer = useCallback(() => setViewerStart(null), []);
  const openFile = useCallback((file: VaultFile) => setViewerStart(files.indexOf(file)), [files]);

  return (
    <Stack h="100%" gap={0}>
      <Stack gap={2} px="lg" py="sm" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        <Title order={3}>Search Results</Title>
        <Text size="sm" c="dimmed">
          Showing Results for {term}
        </Text>
      </Stack>
      {result.length === 0 ? (
        <NoResults term={term} />
      ) : (
        <GroupedVirtuoso
          key={term}
          style={{ flex: 1 }}
          groupCounts={folders.map((f) => f.files.length)}
          groupContent={(i) => (
            <Text fw={700} size="sm" px="md" py={6} bg="var(--mantine-color-gray-1)">
              {folders[i] ? folderTitle(folders[i]) : null}
            </Text>
          )}
          itemContent={(i) => {
            const file = files[i];
            return file ? <FileRow file={file} highlighted={sameId(file.file_id, lastViewedFileId)} onOpen={openFile} /> : null;
          }}
        />
      )}
      {viewerStart !== null && viewerStart >= 0 && <FileViewer files={files} startIndex={viewerStart} onClose={closeViewer} />}
    </Stack>
  );
}
