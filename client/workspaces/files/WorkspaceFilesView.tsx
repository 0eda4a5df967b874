// The files view of the open conversation: its available and processing files, searched, sorted,
// as a grid or a list, each opening the conversation's file viewer.
import { Box, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useCallback, useMemo, useState } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { FileCollection } from '../../vault/components/folders/FileCollection';
import { FileListControls } from '../../vault/components/folders/FileListControls';
import { DEFAULT_FILE_SORT, type FileSortOrder } from '../../vault/components/folders/fileSort';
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
      <FileListControls
        term={term}
        onSearch={search}
        searchLabel="Search files"
        sort={sort}
        onSort={setSort}
        sortEntryLabel="buttonLabel"
        view={view}
        onView={setView}
      />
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
