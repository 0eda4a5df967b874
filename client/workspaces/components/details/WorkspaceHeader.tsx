import { Button, Group, Text } from '@mantine/core';
import { useAppStore } from '../../../core/state/store/appStore';
import { displayName } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from '../list/WorkspaceAvatar';

/** Above the open conversation: its picture and name, "View details", and "Back" in the narrow layout. */
export function WorkspaceHeader({ workspace, ownUserId, wide }: { workspace: Workspace; ownUserId: string | undefined; wide: boolean }) {
  return (
    <Group px="md" py="sm" gap="sm" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
      {!wide && (
        <Button variant="subtle" px={6} onClick={() => useAppStore.getState().setSelectedWorkspaceId(null)}>
          Back
        </Button>
      )}
      <WorkspaceAvatar workspace={workspace} size={36} />
      <Text fw={700} truncate style={{ flex: 1, minWidth: 0 }} data-testid="workspace-title">
        {displayName(workspace, ownUserId)}
      </Text>
      <Button variant="light" onClick={() => useAppStore.getState().setWorkspaceDetailsView(true)}>
        View details
      </Button>
    </Group>
  );
}
