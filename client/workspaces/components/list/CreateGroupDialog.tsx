import { Alert, Button, Group, Input, Modal, Pill, Stack, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../../core/http/httpClient';
import { useAppStore } from '../../../core/state/store/appStore';
import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { useOnline } from '../../../identity/hooks/useOnline';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { fullName } from '../../../identity/profile/profileDetails';
import type { Connection } from '../../../people/peopleRecords';
import { openWorkspace } from '../../listSelection';
import { addMembers } from '../../members/memberActions';
import { MemberPicker } from '../../members/MemberPicker';
import { memberToasts } from '../../members/memberToasts';
import { createGroup } from '../../workspaceMutations';

/**
 * "Create Group": a name and, optionally, members from the "Add Members" picker; the new group opens
 * and the members join it. Refusals of the group are shown inside the dialog.
 */
export function CreateGroupDialog({ wide, onClose }: { wide: boolean; onClose: () => void }) {
  const client = useQueryClient();
  const online = useOnline();
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [members, setMembers] = useState<Connection[]>([]);
  const [picking, setPicking] = useState(false);
  useReturnFocus();
  const trimmed = name.trim();

  const create = async () => {
    setCreating(true);
    setError(null);
    try {
      const workspace = await createGroup(client, trimmed);
      setName('');
      setMembers([]);
      openWorkspace(workspace.workspace_id, wide);
      if (members.length > 0) {
        addMembers(client, workspace.workspace_id, members.map((m) => String(m.user_id)), true).catch((failure: unknown) => memberToasts.unableToAdd(failure));
      }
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
    // Escape while the picker is open over it closes the picker alone: the name typed here stays.
    <Modal opened onClose={onClose} title="Create Group" centered closeOnEscape={!picking}>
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
          <Input.Wrapper label="Add members">
            <Group gap="xs">
              {members.map((member) => (
                <Pill key={String(member.user_id)} withRemoveButton onRemove={() => setMembers((before) => before.filter((m) => m !== member))}>
                  {fullName(member)}
                </Pill>
              ))}
              <Button variant="light" size="compact-sm" onClick={() => setPicking(true)}>
                Add members
              </Button>
            </Group>
          </Input.Wrapper>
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
      {picking && (
        <MemberPicker
          initiallyChosen={members}
          onConfirm={(chosen) => {
            setMembers(chosen);
            return true;
          }}
          onClose={() => setPicking(false)}
        />
      )}
    </Modal>
  );
}
