import { Button, Group, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { renameWorkspace } from '../../workspaceMutations';

/** "Edit Workspace Name": the new name shows at once and returns to the old one if the service refuses it. */
export function WorkspaceNameEditor({ workspaceId, name, onDone }: { workspaceId: string; name: string; onDone: () => void }) {
  const client = useQueryClient();
  const [value, setValue] = useState(name);
  const trimmed = value.trim();
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        if (!trimmed || trimmed === name) return;
        // The list shows the new name at once; a refusal restores the old one there.
        renameWorkspace(client, workspaceId, trimmed).catch(() => undefined);
        onDone();
      }}
    >
      <Group gap="xs" wrap="nowrap">
        <TextInput aria-label="Workspace name" value={value} onChange={(event) => setValue(event.currentTarget.value)} style={{ flex: 1 }} data-autofocus />
        <Button variant="default" onClick={onDone}>
          Cancel
        </Button>
        <Button type="submit" disabled={!trimmed || trimmed === name}>
          Save
        </Button>
      </Group>
    </form>
  );
}
