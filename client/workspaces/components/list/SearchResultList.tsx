import { Center, Group, Loader, Mark, Stack, Text, UnstyledButton } from '@mantine/core';
import { GroupedVirtuoso } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { shortTimeLabel } from '../../../core/ui/timeLabel';
import { sameId } from '../../../vault/vaultRecords';
import { displayName } from '../../workspaceList';
import { highlightMatch, messageResultTitle, type FileResult, type MessageResult, type WorkspaceSearchResult } from '../../workspaceSearch';
import type { SearchHit } from '../../listSelection';
import { WorkspaceAvatar } from './WorkspaceAvatar';
import { WorkspaceRow } from './WorkspaceRow';

type Section =
  | { title: 'Name'; rows: WorkspaceSearchResult['names'] }
  | { title: 'Files'; rows: FileResult[] }
  | { title: 'Messages'; rows: MessageResult[] };

export interface SearchResultListProps {
  result: WorkspaceSearchResult;
  term: string;
  searching: boolean;
  ownUserId: string | undefined;
  onSelectWorkspace: (workspaceId: string) => void;
  onSelectHit: (hit: SearchHit) => void;
}

function Highlighted({ text, term }: { text: string; term: string }) {
  const parts = highlightMatch(text, term);
  return (
    <Text size="sm" c="dimmed" lineClamp={2}>
      {parts.before}
      <Mark>{parts.match}</Mark>
      {parts.after}
    </Text>
  );
}

function HitRow({ result, title, text, term, selected, onSelect }: {
  result: MessageResult;
  title: string;
  text: string;
  term: string;
  selected: boolean;
  onSelect: () => void;
}) {
  return (
    <UnstyledButton w="100%" px="md" py="sm" onClick={onSelect} bg={selected ? 'var(--mantine-color-blue-light)' : undefined} data-testid="search-hit">
      <Group gap="sm" wrap="nowrap" align="flex-start">
        <WorkspaceAvatar workspace={result.workspace} size={36} />
        <Stack gap={2} style={{ flex: 1, minWidth: 0 }}>
          <Group justify="space-between" wrap="nowrap">
            <Text fw={600} size="sm" truncate>
              {title}
            </Text>
            <Text size="xs" c="dimmed" style={{ flexShrink: 0 }}>
              {shortTimeLabel(result.message.date_sent ?? result.message.date_delivered)}
            </Text>
          </Group>
          <Highlighted text={text} term={term} />
        </Stack>
      </Group>
    </UnstyledButton>
  );
}

/** The search result in up to three sections: matching conversations, files and messages. */
export function SearchResultList({ result, term, searching, ownUserId, onSelectWorkspace, onSelectHit }: SearchResultListProps) {
  const selectedWorkspaceId = useAppStore((s) => s.selectedWorkspaceId);
  const selectedMessageId = useAppStore((s) => s.selectedMessageId);
  const selectedFileId = useAppStore((s) => s.selectedWorkspaceFileId);

  if (searching) {
    return (
      <Center p="xl">
        <Loader size="sm" aria-label="Searching" />
      </Center>
    );
  }
  const sections = ([
    { title: 'Name', rows: result.names },
    { title: 'Files', rows: result.files },
    { title: 'Messages', rows: result.messages },
  ] satisfies Section[]).filter((s) => s.rows.length > 0);
  if (sections.length === 0) {
    return (
      <Stack align="center" gap={4} p="xl">
        <Text fw={600}>No Results</Text>
        <Text size="sm" c="dimmed" ta="center">
          Sorry, there are no matches for "{term}"
        </Text>
      </Stack>
    );
  }

  const rowAt = (index: number): React.ReactNode => {
    let offset = index;
    for (const section of sections) {
      if (offset >= section.rows.length) {
        offset -= section.rows.length;
        continue;
      }
      if (section.title === 'Name') {
        const workspace = section.rows[offset];
        return (
          <WorkspaceRow
            workspace={workspace}
            ownUserId={ownUserId}
            selected={sameId(workspace.workspace_id, selectedWorkspaceId)}
            activityDot={false}
            onSelect={onSelectWorkspace}
          />
        );
      }
      if (section.title === 'Files') {
        const hit = section.rows[offset];
        return (
          <HitRow
            result={hit}
            title={displayName(hit.workspace, ownUserId)}
            text={(hit.file.name ?? '').trim()}
            term={term}
            selected={sameId(hit.workspace.workspace_id, selectedWorkspaceId) && sameId(hit.file.file_id, selectedFileId)}
            onSelect={() => onSelectHit({ workspaceId: String(hit.workspace.workspace_id), fileId: hit.file.file_id })}
          />
        );
      }
      const hit = section.rows[offset];
      return (
        <HitRow
          result={hit}
          title={messageResultTitle(hit, ownUserId)}
          text={hit.message.content ?? ''}
          term={term}
          selected={sameId(hit.workspace.workspace_id, selectedWorkspaceId) && sameId(hit.message.message_id, selectedMessageId)}
          onSelect={() => onSelectHit({ workspaceId: String(hit.workspace.workspace_id), messageId: hit.message.message_id })}
        />
      );
    }
    return null;
  };

  return (
    <GroupedVirtuoso
      style={{ height: '100%' }}
      groupCounts={sections.map((s) => s.rows.length)}
      groupContent={(i) => (
        <Text fw={700} size="sm" px="md" py={6} bg="var(--mantine-color-gray-1)">
          {sections[i]?.title}
        </Text>
      )}
      itemContent={(i) => rowAt(i)}
    />
  );
}
