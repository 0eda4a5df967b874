import { Box, Button, Group, Text } from '@mantine/core';
import { useCallback, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { useDisplayMode } from '../../files/displayMode';
import { MemberRequestDialog } from '../../members/MemberRequestDialog';
import { requestsBarText } from '../../members/membershipRules';
import { useMembers, useMembershipRules } from '../../members/useMembers';
import { displayName } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from '../list/WorkspaceAvatar';

/** For the owner while members wait for approval: "({n}) New group members requested" with "View". */
function RequestsBar({ workspace, ownUserId }: { workspace: Workspace; ownUserId: string | undefined }) {
  const rules = useMembershipRules(workspace, ownUserId);
  const { pending } = useMembers(workspace);
  const [viewing, setViewing] = useState(false);
  const close = useCallback(() => setViewing(false), []);
  const text = requestsBarText(rules, pending.length);
  return (
    <>
      {text && (
        <Group px="md" py={6} justify="space-between" bg="orange.6" c="black" data-testid="member-requests-bar">
          <Text size="sm" fw={600}>
            {text}
          </Text>
          <Button size="compact-sm" variant="white" color="dark" onClick={() => setViewing(true)}>
            View
          </Button>
        </Group>
      )}
      {viewing && <MemberRequestDialog workspaceId={String(workspace.workspace_id)} requests={pending} onClose={close} />}
    </>
  );
}

/** Switches the conversation between its timeline and its files. */
function FilesToggle({ wide }: { wide: boolean }) {
  const files = useDisplayMode((s) => s.mode) === 'files';
  const label = files ? (wide ? 'View Messages' : 'Messages') : wide ? 'View Files' : 'Files';
  return (
    <Button variant="default" onClick={() => useDisplayMode.getState().setMode(files ? 'messages' : 'files')}>
      {label}
    </Button>
  );
}

/** Above the open conversation: its picture and name, "View details", and "Back" in the narrow layout. */
export function WorkspaceHeader({ workspace, ownUserId, wide }: { workspace: Workspace; ownUserId: string | undefined; wide: boolean }) {
  return (
    <Box>
      <Group px="md" py="sm" gap="sm" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        {!wide && (
          <Button variant="subtle" px={6} onClick={() => useAppStore.getState().setSelectedWorkspaceId(null)}>
            Back
          </Button>
        )}
        <WorkspaceAvatar workspace={workspace} size={36} />
        {/* The narrow layout shows the conversation alone: its name is the screen's heading. */}
        <Text component={wide ? 'h2' : 'h1'} fw={700} truncate style={{ flex: 1, minWidth: 0 }} data-testid="workspace-title">
          {displayName(workspace, ownUserId)}
        </Text>
        <FilesToggle wide={wide} />
        <Button variant="light" onClick={() => useAppStore.getState().setWorkspaceDetailsView(true)}>
          View details
        </Button>
      </Group>
      {!workspace.is_direct && <RequestsBar workspace={workspace} ownUserId={ownUserId} />}
    </Box>
  );
}
