import { Alert, Button, Group, Modal, Stack, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../../core/http/httpClient';
import { useAppStore } from '../../../core/state/store/appStore';
import { useOnline } from '../../../identity/hooks/useOnline';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { openWorkspace } from '../../listSelection';
import { createGroup } from '../../workspaceMutations';

/** "Create Group": a name, then the new group opens. Refusals are shown inside the dialog. */
export function CreateGroupDialog({ wide, onClose }: { wide: boolean; onClose: () => void }) {
  const client = useQueryClient();
  const online = useOnline();
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const trimmed = name.trim();

  const create = async () => {
    setCreating(true);
    setError(null);
    try {
      const workspace = await createGroup(client, trimmed);
      setName('');
      openWorkspace(workspace.workspace_id, wide);
      const store = useAppStore.getState();
      store.setWorkspaceDetailsView(false);
      store.setSelectedWorkspaceMemberId(null);
      void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_CREATED, `workspace_id: ${workspace.workspace_id}, name: ${trimmed}`);
      onClose();
    } catch (failure) {
      setError(failureText(failure));
      setCreating(false);
    }
  };

  return (
    <Modal opened onClose={onClose} title="Create Group" centered>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (online && trimmed && !creating) void create();
        }}
      >
        <Stack>
          <TextInput
            label="Group name"
            placeholder="Enter group name"
            value={name}
            onChange={(event) => setName(event.currentTarget.value)}
            data-autofocus
          />
          {error && (
            <Alert color="red" role="alert">
              {error}
            </Alert>
          )}
          <Group justify="flex-end">
            <Button variant="default" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" disabled={!online || !trimmed} loading={creating}>
              Create
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
