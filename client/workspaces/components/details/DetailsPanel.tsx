import { Badge, Box, Button, Group, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { isSupportAccount } from '../../../identity/api/myUserProfileQuery';
import { PhotoUploadButton } from '../../../identity/components/ProfilePhotoPicker';
import { useOnline } from '../../../identity/hooks/useOnline';
import { sameId } from '../../../vault/vaultRecords';
import { refetchMessagesForWorkspace } from '../../messages/messageCache';
import { displayName, isNotesToSelf, isOwnedBy } from '../../workspaceList';
import { setHidden } from '../../workspaceMutations';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from '../list/WorkspaceAvatar';
import { ChangePhotoDialog } from './ChangePhotoDialog';
import { WorkspaceNameEditor } from './WorkspaceNameEditor';

/** "Sync Messages" spins this long whatever the pull takes, and cannot be pressed again meanwhile. */
export const SYNC_SPIN_MS = 2000;

/** Hides the direct conversation and closes it; it comes back with its next message. */
function hideConversation(client: ReturnType<typeof useQueryClient>, workspaceId: string): void {
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceId(null);
  if (sameId(store.dmWorkspaceId, workspaceId)) store.setDmWorkspaceId(null);
  void setHidden(client, workspaceId, true);
}

/** "Details" of the open conversation: picture, name, support badge, "Sync Messages" and the header action. */
export function DetailsPanel({ workspace, ownUserId, wide }: { workspace: Workspace; ownUserId: string | undefined; wide: boolean }) {
  const client = useQueryClient();
  const online = useOnline();
  const [editingName, setEditingName] = useState(false);
  const [changingPhoto, setChangingPhoto] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const workspaceId = String(workspace.workspace_id);
  const name = displayName(workspace, ownUserId);
  const ownerControls = !workspace.is_direct && isOwnedBy(workspace, ownUserId) && online;
  const hideOffered = Boolean(workspace.is_direct) && !isNotesToSelf(workspace, ownUserId);

  useEffect(() => {
    if (!syncing) return;
    const timer = setTimeout(() => setSyncing(false), SYNC_SPIN_MS);
    return () => clearTimeout(timer);
  }, [syncing]);
  const sync = () => {
    setSyncing(true);
    refetchMessagesForWorkspace(client, workspaceId).catch(() => undefined);
  };

  return (
    <Stack gap={0} h="100%" data-testid="workspace-details">
      <Group px="md" py="sm" justify="space-between" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        <Button variant="subtle" px={6} onClick={() => useAppStore.getState().setWorkspaceDetailsView(false)}>
          Back
        </Button>
        <Title order={4}>Details</Title>
        {hideOffered ? (
          <Button variant="subtle" color="red" px={6} onClick={() => hideConversation(client, workspaceId)}>
            {wide ? 'Hide conversation' : 'Hide'}
          </Button>
        ) : (
          <Box w={60} />
        )}
      </Group>
      <Stack align="center" gap="sm" p="lg">
        <Box pos="relative" w="fit-content">
          <WorkspaceAvatar workspace={workspace} size={96} />
          {ownerControls && <PhotoUploadButton onClick={() => setChangingPhoto(true)} />}
        </Box>
        {editingName ? (
          <WorkspaceNameEditor workspaceId={workspaceId} name={name} onDone={() => setEditingName(false)} />
        ) : (
          <Group gap="xs">
            <Text fw={700} fz="lg" data-testid="details-name">
              {name}
            </Text>
            {ownerControls && (
              <Button variant="subtle" size="compact-sm" onClick={() => setEditingName(true)}>
                Edit Workspace Name
              </Button>
            )}
          </Group>
        )}
        {isSupportAccount(workspace.primary_user) && <Badge variant="light">Support</Badge>}
        <Button variant="light" onClick={sync} loading={syncing} disabled={!online}>
          Sync Messages
        </Button>
      </Stack>
      {changingPhoto && <ChangePhotoDialog workspace={workspace} onClose={() => setChangingPhoto(false)} />}
    </Stack>
  );
}
