import { Button, Checkbox, Group, Modal, ScrollArea, Stack, Text, TextInput } from '@mantine/core';
import { useMemo, useState } from 'react';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { UserAvatar } from '../../identity/components/UserAvatar';
import { fullName } from '../../identity/profile/profileDetails';
import type { Connection } from '../../people/peopleRecords';
import { pickerCandidates, type MemberEntry } from './memberList';
import { useConnections, useOwnUserId } from './useMembers';

export interface MemberPickerProps {
  /** Already in the group (or requested): not offered. */
  members?: readonly MemberEntry[];
  /** Chosen before (the "Create Group" field): ticked again when it opens. */
  initiallyChosen?: readonly Connection[];
  /** Resolves true when the picker may close. */
  onConfirm: (chosen: Connection[]) => Promise<boolean> | boolean;
  onClose: () => void;
}

/** "Add Members": the user's connections that may still join, searched by name, each with a checkbox. */
export function MemberPicker({ members, initiallyChosen = [], onConfirm, onClose }: MemberPickerProps) {
  const connections = useConnections();
  const ownUserId = useOwnUserId();
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<Map<string, Connection>>(() => new Map(initiallyChosen.map((c) => [String(c.user_id), c])));
  const [busy, setBusy] = useState(false);
  useReturnFocus();
  const candidates = useMemo(() => pickerCandidates(connections, members, search, ownUserId), [connections, members, search, ownUserId]);

  const toggle = (connection: Connection) =>
    setChosen((before) => {
      const next = new Map(before);
      const id = String(connection.user_id);
      if (next.has(id)) next.delete(id);
      else next.set(id, connection);
      return next;
    });

  const confirm = async () => {
    setBusy(true);
    try {
      if (await onConfirm([...chosen.values()])) onClose();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal opened onClose={onClose} title="Add Members" centered>
      <Stack>
        <TextInput placeholder="Search" aria-label="Search connections" value={search} onChange={(event) => setSearch(event.currentTarget.value)} data-autofocus />
        <ScrollArea.Autosize mah={360}>
          <Stack gap="xs">
            {candidates.length === 0 && (
              <Text size="sm" c="dimmed">
                No connections to add.
              </Text>
            )}
            {candidates.map((connection) => {
              const id = String(connection.user_id);
              const name = fullName(connection);
              const company = typeof connection.company_name === 'string' ? connection.company_name.trim() : '';
              return (
                <Group key={id} justify="space-between" wrap="nowrap" data-testid="member-candidate">
                  <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
                    <UserAvatar person={connection} size={36} />
                    <Stack gap={0} style={{ minWidth: 0 }}>
                      <Text size="sm" fw={500} truncate>
                        {name}
                      </Text>
                      {company && (
                        <Text size="xs" c="dimmed" truncate>
                          {company}
                        </Text>
                      )}
                    </Stack>
                  </Group>
                  <Checkbox aria-label={name} checked={chosen.has(id)} onChange={() => toggle(connection)} />
                </Group>
              );
            })}
          </Stack>
        </ScrollArea.Autosize>
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={chosen.size === 0} loading={busy} onClick={() => void confirm()}>
            Add Members
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
