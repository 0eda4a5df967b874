// The files view of the open conversation: its available and processing files, searched, sorted,
// as a grid or a list, each opening the conversation's file viewer.
import { Box, Button, Group, Menu, SegmentedControl, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useCallback, useMemo, useState } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { FileCollection } from '../../vault/components/folders/FileCollection';
import { DEFAULT_FILE_SORT, FILE_SORT_OPTIONS, sortButtonLabel, type FileSortOrder } from '../../vault/components/folders/fileSort';
import { SearchField } from '../../vault/components/folders/SearchField';
import { FileReadsContext } from '../../vault/components/tiles/fileQueries';
import { sameId } from '../../vault/vaultRecords';
import { emptyText, listedFiles, shownFiles, type WorkspaceFile } from './filesView';
import { workspaceFileReads, WorkspaceFileViewer } from './WorkspaceFileViewer';

const NEVER_HIGHLIGHTED = () => false;

export function WorkspaceFilesView({ workspaceId }: { workspaceId: string }) {
  const { data } = useQuery<unknown[]>({ queryKey: queryKeys.getWorkspaceFiles({ workspaceId }) });
  const [term, setTerm] = useState('');
  const [sort, setSort] = useState<FileSortOrder>(DEFAULT_FILE_SORT);
  const [view, setView] = useState<'grid' | 'list'>('grid');
  const [viewerStart, setViewerStart] = useState<number | null>(null);
  const [reads] = useState(() => workspaceFileReads(workspaceId));
  const listed = useMemo(() => listedFiles(data), [data]);
  const files = useMemo(() => shownFiles(listed, term, sort), [listed, term, sort]);

  const onOpen = useCallback((file: WorkspaceFile) => setViewerStart(files.findIndex((f) => sameId(f.file_id, file.file_id))), [files]);
  const closeViewer = useCallback(() => setViewerStart(null), []);
  const search = (value: string) => {
    setTerm(value);
    if (value) void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_FILE_SEARCH, value);
  };

  return (
    <Stack h="100%" gap={0} data-testid="workspace-files-view">
      <Group px="lg" py="sm" gap="sm" wrap="nowrap">
        <Box style={{ flex: 1 }}>
          <SearchField term={term} onCommit={search} label="Search files" />
        </Box>
        <Menu position="bottom-end">
          <Menu.Target>
            <Button variant="default" aria-label={`Sort: ${sortButtonLabel(sort)}`}>
              {sortButtonLabel(sort)}
            </Button>
          </Menu.Target>
          <Menu.Dropdown>
            <Menu.Label>Sort By</Menu.Label>
            {FILE_SORT_OPTIONS.map((option) => (
              <Menu.Item key={option.value} onClick={() => setSort(option.value)} fw={option.value === sort ? 700 : undefined}>
                {option.buttonLabel}
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
        <SegmentedControl
          aria-label="View"
          value={view}
          onChange={(value) => setView(value === 'list' ? 'list' : 'grid')}
          data={[
            { value: 'grid', label: 'Grid' },
            { value: 'list', label: 'List' },
          ]}
        />
      </Group>
      <Box style={{ flex: 1, minHeight: 0 }}>
        {files.length === 0 ? (
          <Text c="dimmed" ta="center" mt="xl">
            {emptyText(term)}
          </Text>
        ) : (
          <FileReadsContext.Provider value={reads}>
            <FileCollection files={files} view={view} isHighlighted={NEVER_HIGHLIGHTED} onOpen={onOpen} />
          </FileReadsContext.Provider>
        )}
      </Box>
      {viewerStart !== null && viewerStart >= 0 && (
        <WorkspaceFileViewer workspaceId={workspaceId} files={files} startIndex={viewerStart} onClose={closeViewer} />
      )}
    </Stack>
  );
}
