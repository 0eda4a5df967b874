import { Box, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { memo } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { shortTimeLabel } from '../../../core/ui/timeLabel';
import { useWorkspaceMessages } from '../../hooks/useWorkspaceData';
import { typingText } from '../../typing/typing';
import { displayName, newestUsableMessage, rowSecondLine } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from './WorkspaceAvatar';

export function LockIcon() {
  return (
    <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} role="img" aria-label="Read only">
      <rect x="5" y="11" width="14" height="9" rx="2" /><path d="M8 11V8a4 4 0 0 1 8 0v3" />
    </svg>
  );
}

export interface WorkspaceRowProps {
  workspace: Workspace;
  ownUserId: string | undefined;
  selected: boolean;
  activityDot: boolean;
  onSelect: (workspaceId: string) => void;
}

/** A conversation in the list: picture, name, second line, time of the newest message, activity dot. */
export const WorkspaceRow = memo(function WorkspaceRow({ workspace, ownUserId, selected, activityDot, onSelect }: WorkspaceRowProps) {
  const workspaceId = String(workspace.workspace_id);
  const messages = useWorkspaceMessages(workspaceId);
  const typing = useAppStore((s) => s.membersTyping[workspaceId]);
  const name = displayName(workspace, ownUserId);
  const newest = newestUsableMessage(messages);
  return (
    <UnstyledButton
      w="100%"
      px="md"
      py="sm"
      onClick={() => onSelect(workspaceId)}
      aria-current={selected ? 'true' : undefined}
      data-testid="workspace-row"
      bg={selected ? 'var(--mantine-color-blue-light)' : undefined}
    >
      <Group gap="sm" wrap="nowrap">
        <WorkspaceAvatar workspace={workspace} />
        <Stack gap={2} style={{ flex: 1, minWidth: 0 }}>
          <Group gap={6} wrap="nowrap" justify="space-between">
            <Group gap={4} wrap="nowrap" style={{ minWidth: 0 }}>
              <Text fw={600} truncate>
                {name}
              </Text>
              {workspace.read_only && <LockIcon />}
            </Group>
            <Text size="xs" c="dimmed" style={{ flexShrink: 0 }}>
              {shortTimeLabel(newest?.date_delivered)}
            </Text>
          </Group>
          <Group gap={6} wrap="nowrap" justify="space-between">
            <Text size="sm" c="dimmed" truncate>
              {rowSecondLine(workspace, messages, typing?.length ? typingText(typing) : null)}
            </Text>
            {activityDot && <Box w={10} h={10} bg="blue" style={{ borderRadius: '50%', flexShrink: 0 }} aria-label="New activity" role="status" />}
          </Group>
        </Stack>
      </Group>
    </UnstyledButton>
  );
});
